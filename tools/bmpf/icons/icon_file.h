// The icon and cursor pages the tool writes itself (32-bit and PNG-stored
// pages, 256 x 256 pages), put into files in the same layout as the pages
// the module writes and edits.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "read/icon_directory.h"

namespace bmpf_tool {

// One page the tool writes itself: its directory fields and its image bytes
// (a bitmap with its AND mask, or a PNG stream).
struct IconPage {
  uint32_t width = 0, height = 0;
  uint32_t colorCount = 0;
  uint32_t bitsPerPixel = 32;
  std::vector<uint8_t> image;
};

// Where a page goes into a file of `count` pages, as the module places it:
// the slot (from 1) and whether the old pages from that slot on move up
// (insert) or that page is replaced. pageOptions are PAGEOPT_* bits; page -1
// is none given.
struct Placement {
  uint32_t slot = 1;
  bool insert = false;
};
Placement PlacePage(uint32_t count, uint32_t pageOptions, int32_t page);

// Puts the page into the icon or cursor file at `path` as the module does:
// the new entry at the placement's slot, the image at the end of the file,
// every old image byte for byte where it was or 16 bytes further on (insert).
// A missing or empty file becomes a new file of `type` with this one page.
// A cursor page gets `hotSpot`. Returns "" on success, else what is wrong.
std::string PutIconPage(const std::string& path, uint32_t type, const IconPage& page, const Placement& where,
                        const HotSpot& hotSpot);

// One page of a new file, as WriteIconFile lays it out: a cursor page
// with its hot spot.
struct NewIconPage {
  IconPage page;
  HotSpot hotSpot;
};

// Writes a new icon or cursor file (`type`) of `pages` at `path` in one
// pass: the header, every entry, then every image in the pages' order, as
// the same pages put in one by one would lie. "" on success, else what is
// wrong.
std::string WriteIconFile(const std::string& path, uint32_t type, const std::vector<NewIconPage>& pages);

// The one page of the icon or cursor file at `path` (as the module writes
// a new one): its colour count and image bytes into *page, whose size and
// depth the caller knows. "" on success, else what is wrong.
std::string TakeOnlyPage(const std::string& path, IconPage* page);

// Gives the directory entry of every bitmap page of 1, 4, 8 or 24 bits in
// the icon file at `path` planes 1 and the page's own bit count, as other
// writers fill them: the module writes 0 and 0 there, and a reader that
// picks a page by its entry cannot tell such pages of one size apart. A
// cursor's entries hold its hot spots there and are left alone, as are
// other pages' entries. "" on success, else what is wrong.
std::string SetEntryDepths(const std::string& path);

// The same on the bytes of an icon or cursor file.
void SetEntryDepths(std::vector<uint8_t>* file);

// Sets the hot spot of page `slot` (from 1) of the cursor file at `path`; the
// rest of the file stays as it was. "" on success, else what is wrong.
std::string SetHotSpot(const std::string& path, uint32_t slot, const HotSpot& hotSpot);

}  // namespace bmpf_tool
