#include "resources/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// One decode's libjpeg records and outcome. Everything between setjmp and a
// possible longjmp lives here, reached through a pointer, so its values are
// well defined after the jump.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  // The error manager: messages are formatted into a 200-character buffer
  // and discarded; warnings are counted; a fatal error returns to the
  // decoder's setjmp point, so a corrupt file is a clean failure.
  jpeg_error_mgr err;
  jmp_buf back;
  char message[200];
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  int warnings;
  int scanLimit;        // JpegScanLimit of the picture, once its size is known
  ImageFailure failure; // the reason when control comes back to setjmp
};

DecodeState& StateOf(j_common_ptr cinfo) {
  // The decompressor is the first member of its DecodeState.
  return *reinterpret_cast<DecodeState*>(cinfo);
}

void OnErrorExit(j_common_ptr cinfo) {
  DecodeState& s = StateOf(cinfo);
  (*cinfo->err->format_message)(cinfo, s.message);
  // Working memory beyond max_memory_to_use ends in a request for backing
  // store, which this build of libjpeg does not have.
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
    s.failure = ImageFailure::TooLarge;
  longjmp(s.back, 1);
}

void OnOutputMessage(j_common_ptr cinfo) {
  (*cinfo->err->format_message)(cinfo, StateOf(cinfo).message);
}

void OnEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    ++StateOf(cinfo).warnings;
    ++cinfo->err->num_warnings;
  }
}

// Called by libjpeg as it reads its way through the file (at every row of
// blocks while it takes in the scans of a multi-scan file): stops a file of
// too many scans as soon as the first one too many begins.
void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor)
    return;
  DecodeState& s = StateOf(cinfo);
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > s.scanLimit) {
    s.failure = ImageFailure::TooManyScans;
    longjmp(s.back, 1);
  }
}

// The memory source: the whole buffer is the input; past its last byte the
// decoder gets an end-of-image marker (and a warning), never more bytes.
const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};

void SourceInit(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = EndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0)
    return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    SourceFill(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= count;
}

void SourceTerm(j_decompress_ptr) {}

// Inverse of the CMYK that libjpeg delivers. Files with an Adobe marker (the
// usual kind, and what libjpeg writes) store inverted values: 255 means no ink.
void CmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    rgb[3 * x] = static_cast<uint8_t>((c * k + 127) / 255);
    rgb[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
    rgb[3 * x + 2] = static_cast<uint8_t>((y * k + 127) / 255);
  }
}

void SetUp(DecodeState* s, const uint8_t* data, size_t size) {
  jpeg_decompress_struct* cinfo = &s->cinfo;
  cinfo->err = jpeg_std_error(&s->err);
  s->err.error_exit = OnErrorExit;
  s->err.output_message = OnOutputMessage;
  s->err.emit_message = OnEmitMessage;
  s->failure = ImageFailure::Damaged;
  s->scanLimit = MaxJpegScans;
  jpeg_create_decompress(cinfo);
  s->source.init_source = SourceInit;
  s->source.fill_input_buffer = SourceFill;
  s->source.skip_input_data = SourceSkip;
  s->source.resync_to_restart = jpeg_resync_to_restart;
  s->source.term_source = SourceTerm;
  s->source.next_input_byte = data;
  s->source.bytes_in_buffer = size;
  cinfo->src = &s->source;
  s->progress.progress_monitor = OnProgress;
  cinfo->progress = &s->progress;
}

// The decode proper. The buffers are made outside, so that a longjmp out of
// libjpeg leaves nothing to free but the decompressor.
bool Decode(DecodeState* s, const ImageLimits& limits, JpegImage& image,
            std::vector<uint8_t>& cmykRow) {
  jpeg_decompress_struct* cinfo = &s->cinfo;
  if (setjmp(s->back))
    return false;

  jpeg_read_header(cinfo, TRUE);

  // The output is always RGB: libjpeg converts colour and greyscale files
  // itself; CMYK and YCCK come out as CMYK and are converted row by row here.
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (!FitsImageLimits(cinfo->image_width, cinfo->image_height, 3, limits)) {
    s->failure = ImageFailure::TooLarge;
    return false;
  }
  s->scanLimit = JpegScanLimit(cinfo->image_width, cinfo->image_height);
  // libjpeg's own big buffers (the whole-image coefficients of a progressive
  // file) are held to their limit; beyond it the decode fails.
  cinfo->mem->max_memory_to_use =
      static_cast<long>(limits.maxWorkingBytes > 0 ? limits.maxWorkingBytes : 1);

  // A multi-scan file is read whole here, scan by scan, under OnProgress.
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != (cmyk ? 4 : 3))
    return false;

  const int width = static_cast<int>(cinfo->output_width);
  const int height = static_cast<int>(cinfo->output_height);
  const int rowBytes = width * 3;
  image.pixels.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
  if (cmyk)
    cmykRow.assign(static_cast<size_t>(width) * 4, 0);

  // Scanline i (from the top) goes to buffer row height - 1 - i, so the
  // buffer is bottom-up without a second pass.
  JSAMPROW rows[16];
  while (cinfo->output_scanline < cinfo->output_height) {
    const int first = static_cast<int>(cinfo->output_scanline);
    if (cmyk) {
      rows[0] = cmykRow.data();
      if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
        break;
      CmykRowToRgb(cmykRow.data(),
                   image.pixels.data() + static_cast<size_t>(height - 1 - first) * rowBytes, width,
                   cinfo->saw_Adobe_marker);
      continue;
    }
    int count = height - first;
    if (count > 16)
      count = 16;
    for (int i = 0; i < count; ++i)
      rows[i] = image.pixels.data() + static_cast<size_t>(height - 1 - (first + i)) * rowBytes;
    if (jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(count)) == 0)
      break;
  }

  // The remaining data (and its end marker) need not be read: destroying the
  // decompressor ends the decode.
  image.rowBytes = rowBytes;
  image.width = width;
  image.height = height;
  return true;
}

} // namespace

JpegImage DecodeJpeg(const uint8_t* data, size_t size, const ImageLimits& limits) {
  JpegImage image;
  image.failure = ImageFailure::Damaged;
  if (!data || size == 0)
    return image;
  DecodeState* state = new (std::nothrow) DecodeState;
  if (!state)
    return image;
  memset(state, 0, sizeof *state);
  SetUp(state, data, size);
  std::vector<uint8_t> cmykRow;
  const bool ok = Decode(state, limits, image, cmykRow);
  jpeg_destroy_decompress(&state->cinfo);
  if (!ok)
    image = JpegImage{};
  image.failure = ok ? ImageFailure::None : state->failure;
  image.warnings = state->warnings;
  delete state;
  return image;
}
