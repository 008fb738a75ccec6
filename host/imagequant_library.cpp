/*
 * Binds the quantizer's functions by name at run time and hands them out as one table, filled on
 * the first call.
 */
#include "imagequant_library.h"

#include <dlfcn.h>

namespace imgk {
namespace {

// The soname of the ABI that libimagequant.h describes.
constexpr const char* kImagequantLibrary = "libimagequant.so.0";

template <class Function>
bool Find(void* library, const char* name, Function* f) {
  *f = reinterpret_cast<Function>(dlsym(library, name));
  return *f != nullptr;
}

// The chain stops at the first missing symbol, so a false result can leave the table partly
// filled.
bool Open(Imagequant* q) {
  // RTLD_NOW makes an unresolved dependency fail here rather than in a later call.
  void* library = dlopen(kImagequantLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  // Kept open for the life of the process.
  return Find(library, "liq_attr_create", &q->attrCreate) && Find(library, "liq_attr_destroy", &q->attrDestroy) &&
         Find(library, "liq_set_speed", &q->setSpeed) && Find(library, "liq_set_max_colors", &q->setMaxColors) &&
         Find(library, "liq_image_create_custom", &q->imageCreateCustom) &&
         Find(library, "liq_image_destroy", &q->imageDestroy) &&
         Find(library, "liq_image_quantize", &q->imageQuantize) && Find(library, "liq_get_palette", &q->getPalette) &&
         Find(library, "liq_set_dithering_level", &q->setDitheringLevel) &&
         Find(library, "liq_write_remapped_image", &q->writeRemappedImage) &&
         Find(library, "liq_result_destroy", &q->resultDestroy);
}

}  // namespace

const Imagequant* OpenImagequant() {
  static Imagequant functions;
  // A static's initialiser runs once even when threads race here, so callers see either the
  // finished table or null.
  static const bool opened = Open(&functions);
  return opened ? &functions : nullptr;
}

}  // namespace imgk
