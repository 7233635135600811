/*
 * Turns charset names into encodings and converts text between a named charset and UTF-8 through
 * iconv. A name is accepted only after trial opens in both directions. Reading opens a converter
 * for one call, while CharsetWriter holds one across Convert calls until Finish ends the output;
 * both go through RunConverter.
 */
#include "text/charset.h"

#include <iconv.h>

#include <cerrno>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return lower;
}

bool Converts(const std::string& to, const std::string& from) {
  const iconv_t handle = iconv_open(to.c_str(), from.c_str());
  if (handle == kNoConverter) return false;
  iconv_close(handle);
  return true;
}

// Runs the converter over the whole input, appending to out; false at the first input it cannot
// convert, with `at` its offset.
bool RunConverter(iconv_t handle, std::string_view input, std::string& out, std::size_t& at) {
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t done = iconv(handle, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    // E2BIG only means the buffer filled: its bytes are already in out, and the loop goes on with
    // the rest. Other errors stop it; with 10 bytes given and 7 left, `at` is 3.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      at = input.size() - inLeft;
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<NamedEncoding> EncodingNamed(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "cp437" || lower == "ibm437" || lower == "437")
    return NamedEncoding(Encoding::kCp437);
  if (lower == "utf-8" || lower == "utf8") return NamedEncoding(Encoding::kUtf8);
  if (name.empty()) return std::nullopt;
  const std::string given(name);
  // Text must be both read from and written to the charset, so one direction is not enough.
  if (!Converts("UTF-8", given) || !Converts(given, "UTF-8")) return std::nullopt;
  return NamedEncoding(Encoding::kUtf8, given);
}

std::string CharsetShownName(std::string_view charset) {
  std::string shown(charset);
  for (char& c : shown) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return shown;
}

// On failure out keeps what was converted before badAt; on success badAt is left untouched.
bool CharsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out,
                   std::size_t& badAt) {
  out.clear();
  out.reserve(bytes.size() + bytes.size() / 4);
  const iconv_t handle = iconv_open("UTF-8", charset.c_str());
  if (handle == kNoConverter) {
    badAt = 0;
    return false;
  }
  const bool converted = RunConverter(handle, bytes, out, badAt);
  iconv_close(handle);
  return converted;
}

CharsetWriter::CharsetWriter(const std::string& charset)
    : handle_(iconv_open(charset.c_str(), "UTF-8")) {}

CharsetWriter::~CharsetWriter() {
  if (handle_ != kNoConverter) iconv_close(static_cast<iconv_t>(handle_));
}

// Replaces out on each call, but the converter's shift state carries over to the next. `refused`
// stays U+FFFD unless a character can be decoded where conversion stopped.
bool CharsetWriter::Convert(std::string_view utf8, std::string& out, char32_t& refused) {
  out.clear();
  refused = 0xFFFD;
  if (handle_ == kNoConverter) return false;
  std::size_t at = 0;
  if (RunConverter(static_cast<iconv_t>(handle_), utf8, out, at)) return true;
  if (at < utf8.size()) {
    std::size_t length = 0;
    refused = DecodeUtf8(utf8, at, length);
  }
  return false;
}

void CharsetWriter::Finish(std::string& out) {
  out.clear();
  if (handle_ == kNoConverter) return;
  char buffer[64];
  char* to = buffer;
  std::size_t toLeft = sizeof buffer;
  // A null input makes iconv emit the bytes that return a stateful charset to its initial state;
  // stateless ones give none.
  iconv(static_cast<iconv_t>(handle_), nullptr, nullptr, &to, &toLeft);
  out.assign(buffer, static_cast<std::size_t>(to - buffer));
}
