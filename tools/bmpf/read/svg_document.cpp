#include "read/svg_document.h"

#include <string.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace bmpf_tool {
namespace {

// How far into a file the <svg element may begin to be recognised.
constexpr size_t kProloguePeek = 4096;

bool StartsWith(const uint8_t* p, const uint8_t* end, const char* text) {
  const size_t n = strlen(text);
  return static_cast<size_t>(end - p) >= n && memcmp(p, text, n) == 0;
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// librsvg's words as one line: runs of white space one space, none at the end.
std::string OneLine(const char* words) {
  std::string line;
  for (const char* p = words; *p; ++p) {
    const bool space = IsSpace(static_cast<uint8_t>(*p));
    if (!space) {
      line += *p;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The byte after the first `close` at or after p, or end.
const uint8_t* After(const uint8_t* p, const uint8_t* end, const char* close) {
  const size_t n = strlen(close);
  for (; static_cast<size_t>(end - p) >= n; ++p) {
    if (memcmp(p, close, n) == 0) return p + n;
  }
  return end;
}

// Past a document type declaration, with its internal subset in brackets.
const uint8_t* AfterDoctype(const uint8_t* p, const uint8_t* end) {
  for (; p < end; ++p) {
    if (*p == '[') return After(After(p, end, "]"), end, ">");
    if (*p == '>') return p + 1;
  }
  return end;
}

// The handle of a parsed document, given back when it goes.
struct Handle {
  RsvgHandle* handle = nullptr;
  ~Handle() {
    if (handle) g_object_unref(handle);
  }
};

// Parses the bytes; "" or librsvg's reason.
std::string Parse(const uint8_t* bytes, size_t size, Handle* out) {
  GError* error = nullptr;
  // From bytes and with no base file: every reference to another file or a
  // URL is refused by librsvg itself.
  out->handle = rsvg_handle_new_from_data(bytes, size, &error);
  if (out->handle) return "";
  std::string why = error && error->message ? OneLine(error->message) : "not an SVG document librsvg reads";
  if (error) g_error_free(error);
  return "librsvg cannot read it: " + why;
}

}  // namespace

bool LooksLikeSvg(const uint8_t* bytes, size_t size) {
  const uint8_t* p = bytes;
  const uint8_t* end = bytes + (size < kProloguePeek ? size : kProloguePeek);
  if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;
  while (p < end) {
    if (IsSpace(*p)) {
      ++p;
    } else if (StartsWith(p, end, "<?")) {
      p = After(p, end, "?>");
    } else if (StartsWith(p, end, "<!--")) {
      p = After(p, end, "-->");
    } else if (StartsWith(p, end, "<!DOCTYPE")) {
      p = AfterDoctype(p, end);
    } else {
      return StartsWith(p, end, "<svg") && end - p > 4 && (IsSpace(p[4]) || p[4] == '>' || p[4] == '/');
    }
  }
  return false;
}

std::string MeasureSvgDocument(const uint8_t* bytes, size_t size, SvgSize* out) {
  *out = SvgSize();
  Handle h;
  const std::string error = Parse(bytes, size, &h);
  if (!error.empty()) return error;
  rsvg_handle_set_dpi(h.handle, 96);
  double width = 0, height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(h.handle, &width, &height)) {
    out->width = width;
    out->height = height;
    return "";
  }
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w, hh;
  RsvgRectangle box;
  rsvg_handle_get_intrinsic_dimensions(h.handle, &hasWidth, &w, &hasHeight, &hh, &hasViewBox, &box);
  if (hasViewBox && box.width > 0 && box.height > 0) {
    out->width = box.width;
    out->height = box.height;
  }
  return "";
}

std::string DrawSvgDocument(const uint8_t* bytes, size_t size, uint32_t width, uint32_t height, uint8_t* pixels) {
  Handle h;
  std::string error = Parse(bytes, size, &h);
  if (!error.empty()) return error;
  rsvg_handle_set_dpi(h.handle, 96);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                                 static_cast<int>(height), static_cast<int>(width * 4));
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport = {0, 0, static_cast<double>(width), static_cast<double>(height)};
  GError* failure = nullptr;
  if (!rsvg_handle_render_document(h.handle, cr, &viewport, &failure)) {
    error = "librsvg cannot draw it: ";
    error += failure && failure->message ? OneLine(failure->message) : "an error";
    if (failure) g_error_free(failure);
  } else if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cairo cannot draw it: ") + cairo_status_to_string(cairo_status(cr));
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return error;
}

}  // namespace bmpf_tool
