// The save callbacks and the row loops shared by new and existing icons.
#include "write/save_request.h"

#include "write/write_ops.h"

namespace bmpf {

RowCursor::RowCursor(const BitmapRecord* source) {
  if (source->rowOrder == BMPF_ROWS_BOTTOM_FIRST) {
    first = 0;
    step = 1;
    stop = source->height;
  } else {
    first = source->height - 1;
    step = -1;
    stop = -1;
  }
}

int32_t StartSave(SaveRequest* request, SaveSession* session) {
  session->request = request;
  session->outBitmap = nullptr;
  session->rowBuffer = nullptr;
  session->paletteBlock = nullptr;
  return request->saveStartCallback(request->bitmap, &session->outBitmap, request->bitsPerPixel, &request->saveFlags,
                                    &session->rowBuffer, 1, request->callbackData1, request->callbackData2,
                                    &session->paletteBlock);
}

void EndSave(SaveSession* session) {
  SaveRequest* request = session->request;
  request->saveEndCallback(request->bitmap, &session->outBitmap, &request->saveFlags, &session->rowBuffer,
                           &session->paletteBlock);
}

int32_t FetchRow(SaveSession* session, int32_t row) {
  SaveRequest* request = session->request;
  // saveFlags is read again for every row: the start callback may change it.
  return request->saveRowCallback(request->bitmap, session->outBitmap, session->rowBuffer, row, 1,
                                  request->saveFlags, request->callbackData1, request->callbackData2,
                                  session->paletteBlock);
}

int32_t WriteIconRows(int32_t file, SaveSession* session, BitmapRecord* mask) {
  const RowCursor rows(session->request->bitmap);
  const uint32_t rowBytes = static_cast<uint32_t>(session->outBitmap->bytesPerRow);
  for (int32_t r = rows.first; rows.Covers(r); r += rows.step) {
    const int32_t rc = FetchRow(session, r);
    if (rc != BMPF_OK) return rc;
    if (!WriteAll(file, session->rowBuffer, rowBytes)) return BMPF_ERR_WRITE;
  }
  // The mask bitmap marks shown pixels with 1; the file's AND mask with 0.
  const uint32_t maskBytes = static_cast<uint32_t>(mask->bytesPerRow);
  uint8_t* const buffer = session->rowBuffer;
  for (int32_t r = rows.first; rows.Covers(r); r += rows.step) {
    KernelBitmapGetRow(mask, buffer, r, maskBytes);
    for (uint32_t i = 0; i < maskBytes; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
    if (!WriteAll(file, buffer, maskBytes)) return BMPF_ERR_WRITE;
  }
  return BMPF_OK;
}

}  // namespace bmpf
