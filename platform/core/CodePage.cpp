/*
 * Converts between UTF-8, UTF-16 and GBK, and cuts text to byte or unit limits for fixed-size
 * fields. GBK goes through iconv, with a converter opened and closed in each call; the UTF-16
 * conversions and the cutting rest on DecodeUtf8, which moves forward at least one byte per call,
 * so loops over it end. The cut-length functions measure, and the Cut functions and CopyToField
 * copy what was measured. Nothing is kept between calls.
 */
#include "CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Decodes one UTF-8 character at text[pos]; advances pos. A malformed,
// overlong, surrogate or truncated sequence yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  // The caller guarantees pos < text.size(); the lead byte is read unchecked.
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes; anything below it was encoded overlong.
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // Checked before the loop, which would otherwise read past the end of the view.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(c)) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (c & 0x3F);
  }
  // C0 80 decodes to 0, below the two-byte minimum 0x80, and ED A0 80 decodes to the surrogate
  // 0xD800; both are refused here.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

// Does not check `c`: callers must pass no surrogates and nothing above 0x10FFFF. U+20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Converts with iconv, one character at a time past anything it rejects:
// an undecodable input byte or an unmappable character is skipped and
// `replacement` written in its place.
std::string Iconv(const char* to, const char* from, std::string_view in,
                  std::string_view replacement, bool skipWholeUtf8Character) {
  std::string out;
  if (in.empty())
    return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep the ASCII part, which every code page shares.
    for (char c : in) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out.append(replacement);
      }
    }
    return out;
  }
  // Only a first guess at the size; the E2BIG branch doubles it as needed.
  out.resize(in.size() * 2 + 16);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t used = 0;
  while (inLeft > 0) {
    // Worked out anew each round, because a resize may have moved the buffer.
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1))
      break;
    // iconv has already advanced inPtr and inLeft past what it converted, so after growing, the
    // next round resumes there.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ or EINVAL (truncated at the end): replace and go on.
      std::size_t skip = 1;
      // An unmappable four-byte character thus gives one replacement instead of four. DecodeUtf8
      // moves on by at least 1 and at most inLeft bytes, so the loop progresses and inLeft cannot
      // wrap.
      if (skipWholeUtf8Character) {
        std::size_t pos = 0;
        DecodeUtf8(std::string_view(inPtr, inLeft), pos);
        skip = pos;
      }
      inPtr += skip;
      inLeft -= skip;
      if (out.size() - used < replacement.size())
        out.resize(out.size() * 2 + replacement.size());
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
      // Puts the converter back in its initial state before it resumes after the skipped bytes.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  // The replacement is U+FFFD in UTF-8. Skipping goes byte by byte, since DecodeUtf8 cannot
  // measure GBK characters.
  return Iconv("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", false);
}

std::string Utf8ToGbk(std::string_view utf8) {
  return Iconv("GBK", "UTF-8", utf8, "?", true);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: a character of one to three bytes gives one unit, one of four bytes
  // gives two.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = DecodeUtf8(utf8, pos);
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D, and the lower ten,
      // 0x200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Three bytes per unit is the worst case; a surrogate pair needs four for its two units.
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate counts only with a low one right after it, and both are then consumed. Any
    // surrogate left alone becomes U+FFFD below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes)
    return text.size();
  const std::size_t cut = maxBytes;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // at(cut) is the first byte to be dropped. If it doesn't continue a sequence, the cut already
  // lies between characters.
  if (!IsContinuation(at(cut)))
    return cut;
  // Find the lead byte of the character the cut falls into.
  std::size_t start = cut;
  // The step limit keeps a long run of stray continuation bytes from being walked back to its
  // start.
  while (start > 0 && IsContinuation(at(start)) && cut - start < 4)
    --start;
  if (IsContinuation(at(start)))
    return cut;  // stray bytes count one by one
  std::size_t end = start;
  // For "a" followed by E2 82 AC and a limit of 3, start goes back to 1 and end becomes 4, past
  // the cut, so just the "a" is kept.
  DecodeUtf8(text, end);
  // Cut before a well-formed character that does not fit; malformed bytes
  // are single characters and are kept up to the limit.
  if (end - start > 1 && end > cut)
    return start;
  return cut;
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  return std::string(text.substr(0, Utf8CutLength(text, maxBytes)));
}

std::size_t Utf16CutLength(std::string_view text, std::size_t maxUnits) {
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::size_t width = DecodeUtf8(text, next) >= 0x10000 ? 2 : 1;
    // With one unit left, a character that needs a pair ends the loop, even if a narrower one
    // follows.
    if (units + width > maxUnits)
      break;
    units += width;
    pos = next;
  }
  return pos;
}

std::string CutUtf16(std::string_view text, std::size_t maxUnits) {
  return std::string(text.substr(0, Utf16CutLength(text, maxUnits)));
}

std::size_t CopyToField(std::string_view text, void* field, std::size_t fieldSize, FieldEnd end,
                        std::uint8_t pad) {
  if (field == nullptr || fieldSize == 0)
    return 0;
  auto* bytes = static_cast<unsigned char*>(field);
  // Keeps a byte free for the NUL; a one-byte field then holds no text, just the NUL.
  const std::size_t room = end == FieldEnd::Nul ? fieldSize - 1 : fieldSize;
  // A NUL inside the text would end it early for every reader.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos)
    text = text.substr(0, nul);
  const std::size_t kept = Utf8CutLength(text, room);
  std::memcpy(bytes, text.data(), kept);
  std::size_t next = kept;
  if (end == FieldEnd::Nul)
    bytes[next++] = 0;
  // Fills the rest so that no old bytes stay in the field. The count may be 0, as `next` never
  // passes fieldSize.
  std::memset(bytes + next, pad, fieldSize - next);
  return kept;
}

std::string ReadField(const void* field, std::size_t fieldSize, int stop) {
  const auto* bytes = static_cast<const unsigned char*>(field);
  std::size_t length = 0;
  // The bound is tested before the byte is read, so a completely full field needs no terminator. A
  // negative `stop` switches the extra end mark off.
  while (length < fieldSize && bytes[length] != 0 &&
         !(stop >= 0 && bytes[length] == static_cast<unsigned>(stop)))
    ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace platform
