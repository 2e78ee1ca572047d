/*
 * Compresses RGB rows to PNG or JPEG in memory. Each public function checks the image, lets a
 * C-style helper fill a malloc'd buffer, copies that into Bytes, frees it, and only then throws if
 * the helper failed. The helpers catch the library's longjmp at their own setjmp and report
 * failure as false plus a message in the caller's buffer.
 */
#include "render/image_encode.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h expects FILE and size_t to be declared already.
#include <jpeglib.h>

#include "pv/error.h"

namespace pv::render {
namespace {

// libpng and libjpeg report errors by longjmp. The functions that call them hold nothing with
// a destructor; they fill plain buffers, and the Bytes are made once they have returned.

constexpr std::size_t kMessageSize = 200;

// Output collected for libpng. `data` is owned by encodePng, which frees it whether or not writing
// succeeded.
struct GrowingBuffer {
  unsigned char* data;
  std::size_t size;
  std::size_t capacity;
};

// Appends a chunk, at least doubling the buffer when it is full. With capacity 100, size 90 and
// 200 new bytes, doubling gives 200, which is below the 290 needed, so 290 is used. The first call
// starts from capacity 0 and takes the same path.
void pngAppend(png_structp png, png_bytep bytes, png_size_t length) {
  auto* sink = static_cast<GrowingBuffer*>(png_get_io_ptr(png));
  if (length > sink->capacity - sink->size) {
    std::size_t grown = sink->capacity * 2;
    if (grown < sink->size + length) grown = sink->size + length;
    auto* moved = static_cast<unsigned char*>(std::realloc(sink->data, grown));
    // png_error does not return. The old block is still in sink->data at this point, because
    // realloc leaves it alone on failure, so encodePng can free it.
    if (moved == nullptr) png_error(png, "out of memory");
    sink->data = moved;
    sink->capacity = grown;
  }
  std::memcpy(sink->data + sink->size, bytes, length);
  sink->size += length;
}

// Memory needs no flushing, but passing null instead would make libpng use its default, which
// treats the io pointer as a FILE.
void pngFlush(png_structp /*png*/) {}

// The error pointer is the caller's message buffer of kMessageSize bytes. libpng requires this
// handler not to return, hence the jump back into writePng.
void pngFail(png_structp png, png_const_charp message) {
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kMessageSize, "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default, which prints warnings to stderr.
void pngIgnore(png_structp /*png*/, png_const_charp /*message*/) {}

bool writePng(const RgbView* image, GrowingBuffer* sink, char* message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, pngFail, pngIgnore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Errors raised by the calls below come back here. `png` and `info` are set before setjmp and
  // not changed after it, so they can still be used to clean up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, pngAppend, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image->width),
               static_cast<png_uint_32>(image->height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < image->height; ++y) {
    png_write_row(png, image->pixels + static_cast<std::ptrdiff_t>(y) * image->stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// `manager` must stay the first member: libjpeg hands back a pointer to it, and jpegFail casts
// that to the whole struct.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, while the error's details are still in place.
// libjpeg's error_exit must not return.
void jpegFail(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->jump, 1);
}

void jpegIgnore(j_common_ptr /*info*/) {}

bool writeJpeg(const RgbView* image, int quality, unsigned char** out, unsigned long* size,
               char* message) {
  jpeg_compress_struct info;
  JpegFailure failure;
  // The error manager and the jump target must be ready before jpeg_create_compress, which can
  // already report an error.
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpegFail;
  failure.manager.output_message = jpegIgnore;
  failure.message[0] = '\0';
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::snprintf(message, kMessageSize, "%s", failure.message);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(image->width);
  info.image_height = static_cast<JDIMENSION>(image->height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but compression only reads the rows.
    JSAMPROW row = const_cast<JSAMPROW>(image->pixels +
                                        static_cast<std::ptrdiff_t>(info.next_scanline) *
                                            image->stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Finishing writes out the remaining data and sets `out` and `size`, so it has to come before
  // the destroy.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// Rejects images whose rows would overlap or be read out of bounds: at three bytes a pixel, a
// width of 100 needs a stride of at least 300. A negative stride fails the same test.
void checkImage(const RgbView& image) {
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
      image.stride < static_cast<std::ptrdiff_t>(image.width) * 3) {
    throw Error(Error::Kind::InvalidArgument, "no image to encode");
  }
}

}  // namespace

Bytes encodePng(const RgbView& image) {
  checkImage(image);
  GrowingBuffer sink{nullptr, 0, 0};
  // This text is reported when a create call returns null without pngFail having supplied a
  // message.
  char message[kMessageSize] = "cannot start the PNG encoder";
  const bool written = writePng(&image, &sink, message);
  Bytes png;
  if (written) png.assign(sink.data, sink.data + sink.size);
  std::free(sink.data);
  if (!written) throw Error(Error::Kind::Internal, std::string("PNG encoding failed: ") + message);
  return png;
}

Bytes encodeJpeg(const RgbView& image, int quality) {
  checkImage(image);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  char message[kMessageSize] = "";
  const bool written = writeJpeg(&image, quality, &data, &size, message);
  Bytes jpeg;
  if (written) jpeg.assign(data, data + size);
  // jpeg_mem_dest allocates with malloc, so the buffer is released with free, which accepts null.
  std::free(data);
  if (!written) throw Error(Error::Kind::Internal, std::string("JPEG encoding failed: ") + message);
  return jpeg;
}

}  // namespace pv::render
