#include "shown.h"

namespace {

const char replacement[] = "\xEF\xBF\xBD";

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 character at text[i], 0 where the bytes there
// are none: a stray continuation byte, a lead byte without its
// continuations, an overlong form, a surrogate or a code point beyond
// U+10FFFF.
size_t character_at(const std::string &text, size_t i)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n;
    unsigned char low = 0x80, high = 0xBF;   // the second byte's range
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    unsigned char second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high)
        return 0;
    for (size_t k = 2; k < n; k++)
        if (!continuation(static_cast<unsigned char>(text[i + k])))
            return 0;
    return n;
}

}  // namespace

std::string shown(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = character_at(text, i);
        if (c < 32 || c == 127) {
            out += '^';
            out += static_cast<char>(c ^ 0x40);
            i++;
        } else if (n == 0) {
            // A byte that is no UTF-8, such as a lone 0x9B, which a
            // terminal of 8-bit controls takes for the start of one.
            out += replacement;
            i++;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += replacement;
            i += 2;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}
