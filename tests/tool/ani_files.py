"""Builders of animated cursors (.ani), chunk by chunk, for the tests: a
RIFF file of form ACON with an optional LIST INFO, the anih header, rate
and seq tables and a LIST fram of icon chunks (whole .ico or .cur files).
Every field can be given wrong, as real files get them wrong."""
import struct


def chunk(cid, data, pad=True):
    """A chunk: id, size, data, and a pad byte after odd data unless pad is False."""
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if pad and len(data) % 2 else b"")


def info_list(title=None, author=None):
    """LIST INFO with INAM and IART, each a NUL-ended string."""
    body = b""
    if title is not None:
        body += chunk(b"INAM", title + b"\0")
    if author is not None:
        body += chunk(b"IART", author + b"\0")
    return chunk(b"LIST", b"INFO" + body)


def anih(frames, steps, rate=6, flags=1, size=36):
    """The 36-byte header: its size, frames, steps, width, height, bit count,
    planes (all 0: the frames give them), default rate, flags (1 icon frames,
    2 a seq chunk)."""
    return chunk(b"anih", struct.pack("<9I", size, frames, steps, 0, 0, 0, 0, rate, flags))


def table(cid, values):
    """A rate or seq chunk: one 32-bit entry per step."""
    return chunk(cid, struct.pack(f"<{len(values)}I", *values))


def ani(frames, rates=None, sequence=None, rate=6, title=None, author=None, steps=None, header_frames=None,
        flags=None, riff_size=None, pad=True, order=("info", "anih", "rate", "seq", "fram")):
    """An .ani of the frame files `frames` (bytes each). steps and
    header_frames default to what the tables and frames hold; flags to 1,
    plus 2 with a sequence; riff_size to the true one; pad=False leaves odd
    icon chunks unpadded."""
    if steps is None:
        steps = len(sequence) if sequence is not None else len(frames)
    parts = {
        "info": info_list(title, author) if title is not None or author is not None else b"",
        "anih": anih(len(frames) if header_frames is None else header_frames, steps, rate,
                     flags if flags is not None else 1 | (2 if sequence is not None else 0)),
        "rate": table(b"rate", rates) if rates is not None else b"",
        "seq": table(b"seq ", sequence) if sequence is not None else b"",
        "fram": chunk(b"LIST", b"fram" + b"".join(chunk(b"icon", f, pad) for f in frames)),
    }
    body = b"ACON" + b"".join(parts[p] for p in order)
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body
