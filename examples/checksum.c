/* A host of its own: identifies a file with fltInfo, loads page 1 with fltLoad
 * and a row callback of its own, and prints the image's size and a checksum
 * of its pixel rows as the file stores them. */
#include <stdio.h>
#include <string.h>

#include <bmpfilter_kernel.h>

typedef struct Sum {
  uint32_t a, b; /* Adler-32 over every delivered row */
  uint32_t rowBytes;
} Sum;

static int32_t BMPF_CALL AddRow(FileInfoRecord* info, BitmapRecord* bitmap, const uint8_t* row, uint32_t flags,
                                int32_t rowIndex, int32_t rowCount, void* data) {
  Sum* sum = (Sum*)data;
  (void)info, (void)bitmap, (void)flags, (void)rowIndex, (void)rowCount;
  for (uint32_t i = 0; i < sum->rowBytes; ++i) {
    sum->a = (sum->a + row[i]) % 65521;
    sum->b = (sum->b + sum->a) % 65521;
  }
  return 1; /* go on */
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: checksum FILE\n");
    return 2;
  }
  FileInfoRecord info;
  InfoRequest ask;
  memset(&info, 0, sizeof info);
  memset(&ask, 0, sizeof ask);
  ask.fileHandle = KernelFileOpen(argv[1], KFILE_BINARY, KFILE_PERM_READ);
  ask.fileInfo = &info;
  ask.pageNumber = 1;
  const int32_t known = ask.fileHandle >= 0 ? fltInfo(&ask) : 0;
  if (ask.fileHandle >= 0) KernelFileClose(ask.fileHandle);
  if (known != 1) {
    fprintf(stderr, "checksum: %s: not a bitmap, icon or cursor file\n", argv[1]);
    return 1;
  }

  BitmapRecord bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.bitsPerPixel = info.bitsPerPixel;
  /* Rows arrive padded to 4 bytes at the file's depth. */
  Sum sum = {1, 0, (((uint32_t)info.width * (uint32_t)info.bitsPerPixel + 31) / 32) * 4};
  static LoadRequest load; /* 1456 bytes: keep it off the stack */
  memset(&load, 0, sizeof load);
  load.fileName = argv[1];
  load.bitmap = &bitmap;
  load.rowCallback = AddRow;
  load.callbackData = &sum;
  load.readBufferSize = 64 * 1024;
  load.fileInfo = &info;
  load.pageNumber = 1;
  const int32_t result = fltLoad(&load);
  if (result != 1) {
    fprintf(stderr, "checksum: %s: load failed with code %d\n", argv[1], result);
    return 1;
  }
  printf("%s: %d x %d, %d bits, rows checksum %08x\n", argv[1], info.width, info.height, info.bitsPerPixel,
         (unsigned)(sum.b << 16 | sum.a));
  return 0;
}
