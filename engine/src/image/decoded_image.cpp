/*
 * Reads only the header of a JPEG, and decodes PNG and WebP fully into 8-bit samples. Both
 * decoders let their library produce tightly packed interleaved pixels, then hand them to
 * splitAlpha, which copies colour and alpha into separate buffers. Library failures of all three
 * formats leave as Error::Kind::Parse; for JPEG this takes a longjmp back into readJpegHeader,
 * which returns false so that readJpeg can throw from ordinary C++ code.
 */
#include "image/decoded_image.h"

#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

#include "pv/error.h"

namespace pv::image {
namespace {

// The manager must stay the first member: libjpeg only knows its address, and onJpegError casts
// that address back to the whole struct.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would exit the process. It must not return, so it
// formats the message while the decoder still exists and then jumps.
void onJpegError(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  failure->manager.format_message(info, failure->message);
  std::longjmp(failure->jump, 1);
}

void ignoreJpegMessage(j_common_ptr) {}

// Plain C between setjmp and longjmp: nothing with a destructor lives in here.
bool readJpegHeader(const unsigned char* data, unsigned long size, Jpeg* out, char* message) {
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = onJpegError;
  failure.manager.output_message = ignoreJpegMessage;
  failure.message[0] = 0;
  // Zero on the direct call, 1 when onJpegError jumps back. The text is copied out because failure
  // dies with this function.
  if (setjmp(failure.jump)) {
    std::strncpy(message, failure.message, JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  out->width = static_cast<int>(info.image_width);
  out->height = static_cast<int>(info.image_height);
  out->components = info.num_components;
  out->adobeInverted = info.saw_Adobe_marker && info.num_components == 4;
  jpeg_destroy_decompress(&info);
  return true;
}

// Expects rows without padding and alpha as the last byte of each pixel. With 3 components and
// alpha the stride is 4, so pixel 2 starts at byte 8: bytes 8 to 10 go to samples, byte 11 to
// alpha.
Pixels splitAlpha(int width, int height, int components, const unsigned char* interleaved, bool hasAlpha) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.components = components;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const int stride = components + (hasAlpha ? 1 : 0);
  pixels.samples.resize(count * static_cast<std::size_t>(components));
  if (hasAlpha) pixels.alpha.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* px = interleaved + i * static_cast<std::size_t>(stride);
    std::memcpy(&pixels.samples[i * static_cast<std::size_t>(components)], px, static_cast<std::size_t>(components));
    if (hasAlpha) pixels.alpha[i] = px[components];
  }
  // An alpha channel that is opaque everywhere needs no mask.
  bool opaque = true;
  for (const auto a : pixels.alpha) {
    if (a != 255) {
      opaque = false;
      break;
    }
  }
  if (opaque) pixels.alpha.clear();
  return pixels;
}

}  // namespace

Jpeg readJpeg(ByteView bytes) {
  Jpeg jpeg;
  char message[JMSG_LENGTH_MAX] = {};
  // The size test comes first so that the two marker bytes can be indexed. When these tests fail,
  // message stays empty and the error carries no detail.
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 ||
      !readJpegHeader(bytes.data(), static_cast<unsigned long>(bytes.size()), &jpeg, message)) {
    throw Error(Error::Kind::Parse, std::string("not a readable JPEG image") + (message[0] ? std::string(": ") + message : ""));
  }
  if (jpeg.width <= 0 || jpeg.height <= 0 || (jpeg.components != 1 && jpeg.components != 3 && jpeg.components != 4)) {
    throw Error(Error::Kind::Parse, "a JPEG image of an unsupported kind");
  }
  return jpeg;
}

Pixels decodePng(ByteView bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw Error(Error::Kind::Parse, std::string("not a readable PNG image: ") + image.message);
  }
  const bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Choosing an 8-bit format makes libpng convert palette and 16-bit images while reading. It must
  // be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = grey ? (hasAlpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY) : (hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB);
  Bytes interleaved(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, interleaved.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw Error(Error::Kind::Parse, "a damaged PNG image: " + message);
  }
  return splitAlpha(static_cast<int>(image.width), static_cast<int>(image.height), grey ? 1 : 3,
                    interleaved.data(), hasAlpha);
}

Pixels decodeWebp(ByteView bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    throw Error(Error::Kind::Parse, "not a readable WebP image");
  }
  int width = 0, height = 0;
  uint8_t* decoded = features.has_alpha ? WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height)
                                        : WebPDecodeRGB(bytes.data(), bytes.size(), &width, &height);
  if (decoded == nullptr) throw Error(Error::Kind::Parse, "a damaged WebP image");
  // The has_alpha flag that chose the decoder also sets the stride here, 4 bytes or 3, so the two
  // must agree. The samples are copied, so libwebp's buffer can be freed straight after.
  Pixels pixels = splitAlpha(width, height, 3, decoded, features.has_alpha != 0);
  WebPFree(decoded);
  return pixels;
}

}  // namespace pv::image
