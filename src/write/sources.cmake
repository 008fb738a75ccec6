# The save side's sources are added here.
