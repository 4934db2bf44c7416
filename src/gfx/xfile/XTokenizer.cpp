/*
 * Turns the body of a .x file, text or binary, into XToken values, and renders tokens for
 * messages. XTextTokenizer walks a character range with one cursor, tracking line and column and
 * skipping blanks and '#' or '//' comments. It hands anything that is not punctuation, a string or
 * a GUID to Lexeme, which tells numbers from names. XBinaryTokenizer reads little-endian 16-bit
 * codes and keeps the state of an open integer or float list between calls, so Next and
 * ReadNumbers share one position and either can continue a list the other began. After an error,
 * both sit at the end of their data, with the reason in m_error.
 */
#include "gfx/xfile/XTokenizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ByteIo.h"

namespace gfx {

namespace {

// Characters that end a name or a number in text: blanks, control characters
// and the punctuation of the format.
constexpr std::array<bool, 256> MakeDelimiters() {
    // Indices 0 through 32 cover every control character and the space. Bytes from 128 up stay
    // false, so high bytes such as UTF-8 remain part of a name.
    std::array<bool, 256> table{};
    for (int c = 0; c <= ' '; ++c) {
        table[static_cast<size_t>(c)] = true;
    }
    for (char c : {'{', '}', '[', ']', '(', ')', '<', '>', ',', ';', '"'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> kDelimiters = MakeDelimiters();

// The cast to unsigned char keeps the negative char values of high bytes inside the 256-entry
// table.
inline bool IsDelimiter(char c) {
    return kDelimiters[static_cast<unsigned char>(c)];
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Builds a message form of user text: at most 40 characters, control characters shown as '?', and
// '...' appended when cut. A long or binary name therefore cannot flood an error line.
std::string Quoted(std::string_view text) {
    constexpr size_t kMax = 40;
    std::string out = "'";
    for (char c : text.substr(0, kMax)) {
        out += (static_cast<unsigned char>(c) < ' ') ? '?' : c;
    }
    if (text.size() > kMax) {
        out += "...";
    }
    return out + "'";
}

// Binary token codes.
enum : uint16_t {
    kTokName = 1,
    kTokString = 2,
    kTokInteger = 3,
    kTokGuid = 5,
    kTokIntegerList = 6,
    kTokFloatList = 7,
    kTokOpenBrace = 10,
    kTokCloseBrace = 11,
    kTokOpenParen = 12,
    kTokCloseParen = 13,
    kTokOpenBracket = 14,
    kTokCloseBracket = 15,
    kTokOpenAngle = 16,
    kTokCloseAngle = 17,
    kTokDot = 18,
    kTokComma = 19,
    kTokSemicolon = 20,
    kTokTemplate = 31,
    kTokWord = 40,
    kTokDword = 41,
    kTokFloat = 42,
    kTokDouble = 43,
    kTokChar = 44,
    kTokUchar = 45,
    kTokSword = 46,
    kTokSdword = 47,
    kTokVoid = 48,
    kTokLpstr = 49,
    kTokUnicode = 50,
    kTokCstring = 51,
    kTokArray = 52,
};

// Parses a number that ends at a delimiter, or returns null. Decimal numbers
// of up to 15 significant digits and small exponents take the exact path
// (an exact integer times or divided by an exact power of ten rounds once,
// correctly); the rest go through from_chars.
const char* ParseNumber(const char* p, const char* end, double& value) {
    // Every power up to 1e22 is exact in a double, which bounds the fast path's scale to plus or
    // minus 22.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // mantissa keeps up to 19 significant digits, which fit in 64 bits. digits counts only from
    // the first nonzero digit, so the leading zeros of 0.001 use up no precision (mantissa 1,
    // digits 1, scale -3).
    uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool any = false;
    while (p < end && IsDigit(*p)) {
        // Once 19 digits are kept, each further integer digit raises scale instead, so the
        // magnitude survives while the low digits are dropped.
        if (digits < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (mantissa != 0) {
                ++digits;
            }
        } else {
            ++scale;
        }
        any = true;
        ++p;
    }
    // Each kept fraction digit lowers scale by one, and fraction digits past the 19th are dropped.
    // Example: 12.5 gives mantissa 125 and scale -1.
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            if (digits < 19) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                if (mantissa != 0) {
                    ++digits;
                }
                --scale;
            }
            any = true;
            ++p;
        }
    }
    // A bare sign or '.' has no digit and is not a number.
    if (!any) {
        return nullptr;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '-' || *q == '+')) {
            negativeExponent = *q == '-';
            ++q;
        }
        // An 'e' with no digit after it rejects the whole run rather than reading the mantissa
        // alone.
        if (q >= end || !IsDigit(*q)) {
            return nullptr;
        }
        int exponent = 0;
        while (q < end && IsDigit(*q)) {
            // Capping the exponent keeps the int from overflowing. A value that large fails the
            // fast-path range test and is left to from_chars.
            if (exponent < 100000) {
                exponent = exponent * 10 + (*q - '0');
            }
            ++q;
        }
        scale += negativeExponent ? -exponent : exponent;
        p = q;
    }
    // The number must be followed by a delimiter or the end, so '12abc' is not read as 12.
    if (p < end && !IsDelimiter(*p)) {
        return nullptr;
    }
    // Worked case: 12.5e1 ends with mantissa 125, digits 3 and scale -1+1 = 0, so the result is
    // 125 * 1e0. Fifteen digits stay below 2^53 and convert exactly, so one multiply or divide
    // gives a correctly rounded result.
    if (digits <= 15 && scale >= -22 && scale <= 22) {
        double result = static_cast<double>(mantissa);
        result = scale < 0 ? result / kPowers[-scale] : result * kPowers[scale];
        value = negative ? -result : result;
        return p;
    }
    // from_chars does not accept a leading '+', so it is stepped over. A '-' is left for
    // from_chars to read.
    const char* from = (*start == '+') ? start + 1 : start;
    auto [stop, ec] = std::from_chars(from, p, value);
    // Anything from_chars cannot read fully up to p, an out-of-range value included, means the run
    // is not a number.
    if (ec != std::errc() || stop != p) {
        return nullptr;
    }
    return p;
}

}  // namespace

// Text numbers show their own characters, capped at 40. Binary numbers have no text and fall back
// to to_string of the value.
std::string DescribeToken(const XToken& token) {
    switch (token.kind) {
        case XTokenKind::End:
            return "end of file";
        case XTokenKind::Error:
            return "bad input";
        case XTokenKind::Name:
            return "name " + Quoted(token.text);
        case XTokenKind::String:
            return "string " + Quoted(token.text);
        case XTokenKind::Integer:
        case XTokenKind::Float:
            if (!token.text.empty()) {
                return "number " + std::string(token.text.substr(0, 40));
            }
            return "number " + std::to_string(token.number);
        case XTokenKind::Guid:
            return "GUID <" + token.guid.ToString() + ">";
        case XTokenKind::OpenBrace:
            return "'{'";
        case XTokenKind::CloseBrace:
            return "'}'";
        case XTokenKind::OpenBracket:
            return "'['";
        case XTokenKind::CloseBracket:
            return "']'";
        case XTokenKind::OpenParen:
            return "'('";
        case XTokenKind::CloseParen:
            return "')'";
        case XTokenKind::OpenAngle:
            return "'<'";
        case XTokenKind::CloseAngle:
            return "'>'";
        case XTokenKind::Dot:
            return "'.'";
        case XTokenKind::Comma:
            return "','";
        case XTokenKind::Semicolon:
            return "';'";
        case XTokenKind::Template:
            return "keyword template";
        case XTokenKind::Array:
            return "keyword array";
        case XTokenKind::Primitive:
            return std::string("type ") + PrimitiveName(token.primitive);
    }
    // Reached only for a kind value outside the enumerators, since every listed case returns.
    return "token";
}

// ---------------------------------------------------------------------------
// Text

XTextTokenizer::XTextTokenizer(std::string_view text, size_t baseOffset)
    : m_begin(text.data()),
      m_cursor(text.data()),
      m_end(text.data() + text.size()),
      m_lineStart(text.data()),
      m_baseOffset(baseOffset) {}

// Moving the cursor to the end makes every later Next return End, so a caller that ignores the
// Error token still stops. The token keeps the position of the bad input.
XToken XTextTokenizer::Fail(XToken token, std::string message) {
    token.kind = XTokenKind::Error;
    m_error = std::move(message);
    m_cursor = m_end;
    return token;
}

XToken XTextTokenizer::Next() {
    XToken token;
    const char* p = m_cursor;
    for (;;) {
        // Every byte at or below space counts as blank. Only '\n' advances the line, so a lone
        // '\r' does not.
        while (p < m_end && static_cast<unsigned char>(*p) <= ' ') {
            if (*p == '\n') {
                ++m_line;
                m_lineStart = p + 1;
            }
            ++p;
        }
        // A comment runs to the line end, and the loop goes round again so that blanks and further
        // comment lines after it are skipped too.
        if (p < m_end && (*p == '#' || (*p == '/' && p + 1 < m_end && p[1] == '/'))) {
            while (p < m_end && *p != '\n') {
                ++p;
            }
            continue;
        }
        break;
    }
    m_cursor = p;
    token.position.line = m_line;
    // The body starts on the header's line, after its 16 characters.
    token.position.column = static_cast<uint32_t>(p - m_lineStart + 1) +
                            (m_line == 1 ? static_cast<uint32_t>(m_baseOffset) : 0);
    // offset counts from the start of the file, because baseOffset covers the header that precedes
    // the text.
    token.position.offset = m_baseOffset + static_cast<size_t>(p - m_begin);
    if (p >= m_end) {
        token.kind = XTokenKind::End;
        return token;
    }
    switch (*p) {
        case '{':
            token.kind = XTokenKind::OpenBrace;
            break;
        case '}':
            token.kind = XTokenKind::CloseBrace;
            break;
        case '[':
            token.kind = XTokenKind::OpenBracket;
            break;
        case ']':
            token.kind = XTokenKind::CloseBracket;
            break;
        case '(':
            token.kind = XTokenKind::OpenParen;
            break;
        case ')':
            token.kind = XTokenKind::CloseParen;
            break;
        case ',':
            token.kind = XTokenKind::Comma;
            break;
        case ';':
            token.kind = XTokenKind::Semicolon;
            break;
        case '>':
            token.kind = XTokenKind::CloseAngle;
            break;
        case '<': {
            // A GUID in angle brackets: <xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx>.
            constexpr ptrdiff_t kLongest = 64;
            // The search for '>' stops after 64 characters, so a stray '<' cannot scan the rest of
            // the file; a GUID body is 36 characters. Text never produces an OpenAngle token.
            const char* limit = (m_end - p > kLongest) ? p + kLongest : m_end;
            const void* close = std::memchr(p + 1, '>', static_cast<size_t>(limit - p - 1));
            if (close == nullptr) {
                return Fail(token, "'<' without a closing '>'");
            }
            const char* closeChar = static_cast<const char*>(close);
            std::string_view inside(p + 1, static_cast<size_t>(closeChar - p - 1));
            auto guid = XGuid::Parse(inside);
            if (!guid) {
                return Fail(token, "malformed GUID <" + std::string(inside) + ">");
            }
            token.kind = XTokenKind::Guid;
            token.guid = *guid;
            m_cursor = closeChar + 1;
            return token;
        }
        case '"': {
            // Strings have no escapes: the first following '"' ends them. Newlines inside are
            // counted so that positions after the string stay right.
            const void* close = std::memchr(p + 1, '"', static_cast<size_t>(m_end - p - 1));
            if (close == nullptr) {
                return Fail(token, "string without a closing quote");
            }
            const char* closeChar = static_cast<const char*>(close);
            for (const char* q = p + 1; q < closeChar; ++q) {
                if (*q == '\n') {
                    ++m_line;
                    m_lineStart = q + 1;
                }
            }
            token.kind = XTokenKind::String;
            // The text is a view into the input, so the input must outlive the token.
            token.text = std::string_view(p + 1, static_cast<size_t>(closeChar - p - 1));
            m_cursor = closeChar + 1;
            return token;
        }
        default:
            // Numbers and names alike go to Lexeme, which moves the cursor itself.
            return Lexeme(token);
    }
    // Only the single-character punctuation cases reach here, each one byte long.
    m_cursor = p + 1;
    return token;
}

// Unlike Next, this treats ',' and ';' as separators along with blanks and comments, so '1.0; 2.0,
// 3.0' fills three slots in one call. It stops at max, at the end, or at the first text
// ParseNumber rejects. The cursor is then left past any separators skipped before that point, and
// no error is set.
size_t XTextTokenizer::ReadNumbers(double* out, size_t max) {
    size_t count = 0;
    const char* p = m_cursor;
    while (count < max) {
        for (;;) {
            while (p < m_end) {
                char c = *p;
                if (c == '\n') {
                    ++m_line;
                    m_lineStart = p + 1;
                } else if (!(static_cast<unsigned char>(c) <= ' ' || c == ',' || c == ';')) {
                    break;
                }
                ++p;
            }
            if (p < m_end && (*p == '#' || (*p == '/' && p + 1 < m_end && p[1] == '/'))) {
                while (p < m_end && *p != '\n') {
                    ++p;
                }
                continue;
            }
            break;
        }
        if (p >= m_end) {
            break;
        }
        // ParseNumber may write into out[count] even when it returns null. count grows only on
        // success, so that slot then stays unused.
        const char* next = ParseNumber(p, m_end, out[count]);
        if (next == nullptr) {
            break;
        }
        ++count;
        p = next;
    }
    m_cursor = p;
    return count;
}

// Tries, in order, an exact integer, a from_chars float, a C-library special value and finally a
// name. A number-like start that fits none of these becomes a name, so '01abc' or a lone '-' is a
// Name token.
XToken XTextTokenizer::Lexeme(XToken token) {
    const char* p = m_cursor;
    char first = *p;
    if (IsDigit(first) || first == '-' || first == '+' || first == '.') {
        const char* s = p;
        bool negative = false;
        if (*s == '-' || *s == '+') {
            negative = *s == '-';
            ++s;
        }
        if (s < m_end && IsDigit(*s)) {
            // Integers of up to 18 digits exactly; longer ones go the float way.
            uint64_t value = 0;
            const char* d = s;
            while (d < m_end && IsDigit(*d) && d - s < 18) {
                value = value * 10 + static_cast<uint64_t>(*d - '0');
                ++d;
            }
            // The integer loop stops after 18 digits, which keeps value below 10^18 and inside
            // uint64_t. If a digit or other non-delimiter follows, as in '1.5' or a 19-digit
            // value, the text is retried as a float below.
            if (d >= m_end || IsDelimiter(*d)) {
                token.kind = XTokenKind::Integer;
                token.number = negative ? -static_cast<double>(value) : static_cast<double>(value);
                // text keeps the sign as written, e.g. '-42', for DescribeToken and for use as a
                // name.
                token.text = std::string_view(p, static_cast<size_t>(d - p));
                m_cursor = d;
                return token;
            }
        }
        double value = 0.0;
        // from_chars rejects a leading '+', so it is skipped. The token text still spans from p,
        // so the '+' stays in token.text.
        auto [end, ec] = std::from_chars(first == '+' ? p + 1 : p, m_end, value);
        if (ec == std::errc() && (end >= m_end || IsDelimiter(*end))) {
            token.kind = XTokenKind::Float;
            token.number = value;
            token.text = std::string_view(p, static_cast<size_t>(end - p));
            m_cursor = end;
            return token;
        }
        // end is below m_end here, because a parse ending at m_end was accepted above. from_chars
        // reads '1.#INF00' as '1.' and stops at the '#'.
        if (ec == std::errc() && *end == '#') {
            // Values printed by the Microsoft C library: 1.#INF00, -1.#IND00, 1.#QNAN0.
            const char* q = end;
            while (q < m_end && !IsDelimiter(*q)) {
                ++q;
            }
            std::string_view special(end, static_cast<size_t>(q - end));
            token.kind = XTokenKind::Float;
            // Any other suffix, such as #IND or #QNAN, gives NaN and ignores the sign.
            if (special.starts_with("#INF")) {
                token.number = negative ? -std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::infinity();
            } else {
                token.number = std::numeric_limits<double>::quiet_NaN();
            }
            token.text = std::string_view(p, static_cast<size_t>(q - p));
            m_cursor = q;
            return token;
        }
        // A value out of range fails outright rather than falling back to a name.
        if (ec == std::errc::result_out_of_range) {
            return Fail(token, "number out of range");
        }
    }
    const char* q = p;
    // A name runs to a delimiter or to '//', so 'a//x' is the name 'a' followed by a comment. '#'
    // is no delimiter here and stays inside a name.
    while (q < m_end && !IsDelimiter(*q) && !(*q == '/' && q + 1 < m_end && q[1] == '/')) {
        ++q;
    }
    if (q == p) {
        // A lone '/' before "//" cannot happen (that is a comment), so q > p
        // except for a stray character such as '/'.
        ++q;
    }
    token.kind = XTokenKind::Name;
    token.text = std::string_view(p, static_cast<size_t>(q - p));
    m_cursor = q;
    return token;
}

// ---------------------------------------------------------------------------
// Binary

XBinaryTokenizer::XBinaryTokenizer(std::span<const uint8_t> data, int floatBits, size_t baseOffset)
    : m_data(data.data()),
      m_size(data.size()),
      m_baseOffset(baseOffset),
      m_floatBytes(floatBits == 64 ? 8 : 4) {}

// Reads two bytes little-endian at m_pos without moving. Callers check first that two bytes
// remain.
uint16_t XBinaryTokenizer::Word() const {
    return static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
}

uint32_t XBinaryTokenizer::Dword() const {
    return platform::GetU32(m_data + m_pos);
}

// Looks ahead without moving. Inside a list it returns the rest of that list. Otherwise it returns
// the count in a list header at m_pos when all its values are present, and 0 in every other case.
// After a string it reports 0, so the string's terminator goes through Next, which consumes its
// padding.
size_t XBinaryTokenizer::NumbersAhead() const {
    if (m_listRemaining > 0) {
        return m_listRemaining;
    }
    if (m_afterString || RemainingBytes() < 6) {
        return 0;
    }
    const uint16_t code = Word();
    if (code != kTokIntegerList && code != kTokFloatList) {
        return 0;
    }
    const uint32_t listCount = platform::GetU32(m_data + m_pos + 2);
    const size_t valueBytes = code == kTokFloatList ? static_cast<size_t>(m_floatBytes) : 4;
    // A list header takes 6 bytes: a 2-byte code and a 4-byte count. Dividing the remaining bytes
    // avoids overflow: 46 bytes after the header hold 10 four-byte values, so a header claiming 11
    // gives 0.
    return listCount <= (RemainingBytes() - 6) / valueBytes ? listCount : 0;
}

// Consumes list headers itself and copies values straight into out as doubles, so a long run costs
// no token per value. A list cut off by the end of the data is left unread for Next to report. A
// list longer than max leaves m_listRemaining for the next call.
size_t XBinaryTokenizer::ReadNumbers(double* out, size_t max) {
    size_t count = 0;
    while (count < max) {
        if (m_listRemaining == 0) {
            // Only list tokens continue the run; anything else is left to Next().
            if (m_afterString || RemainingBytes() < 6) {
                break;
            }
            uint16_t code = Word();
            if (code != kTokIntegerList && code != kTokFloatList) {
                break;
            }
            uint32_t listCount = platform::GetU32(m_data + m_pos + 2);
            size_t valueBytes = code == kTokFloatList ? static_cast<size_t>(m_floatBytes) : 4;
            if (listCount > (RemainingBytes() - 6) / valueBytes) {
                break;  // Next() reports it
            }
            m_pos += 6;
            m_listRemaining = listCount;
            m_listIsFloat = code == kTokFloatList;
            continue;
        }
        // take is bounded both by the room left in out and by the values left in the current list.
        size_t take = std::min<size_t>(max - count, m_listRemaining);
        const uint8_t* at = m_data + m_pos;
        if (!m_listIsFloat) {
            for (size_t i = 0; i < take; ++i) {
                // Integer list values are read as unsigned 32-bit numbers.
                out[count + i] = platform::GetU32(at + i * 4);
            }
            m_pos += take * 4;
        } else if (m_floatBytes == 4) {
            size_t i = 0;
#if defined(__SSE2__)
            // Four at a time (SSE2 machines are little-endian, as the file is).
            for (; i + 4 <= take; i += 4) {
                const __m128 four = _mm_loadu_ps(reinterpret_cast<const float*>(at + i * 4));
                // _mm_cvtps_pd widens the lower two floats; _mm_movehl_ps brings the upper two
                // down for the second store.
                _mm_storeu_pd(out + count + i, _mm_cvtps_pd(four));
                _mm_storeu_pd(out + count + i + 2, _mm_cvtps_pd(_mm_movehl_ps(four, four)));
            }
#endif
            for (; i < take; ++i) {
                out[count + i] = platform::GetF32(at + i * 4);
            }
            m_pos += take * 4;
        } else {
            // Eight-byte values are copied as they are, with no byte swapping.
            for (size_t i = 0; i < take; ++i) {
                std::memcpy(&out[count + i], at + i * 8, 8);
            }
            m_pos += take * 8;
        }
        m_listRemaining -= static_cast<uint32_t>(take);
        count += take;
    }
    return count;
}

// Besides moving to the end, this drops the open list, so Next returns no values past an error.
XToken XBinaryTokenizer::Fail(XToken token, std::string message) {
    token.kind = XTokenKind::Error;
    m_error = std::move(message);
    m_pos = m_size;
    m_listRemaining = 0;
    return token;
}

// While a list is open, each call returns its next value as one Integer or Float token. Otherwise
// it decodes one token code, looping only past empty lists.
XToken XBinaryTokenizer::Next() {
    XToken token;
    if (m_listRemaining > 0) {
        // The list header checked that every value is present.
        token.position.offset = m_baseOffset + m_pos;
        if (m_listIsFloat) {
            token.kind = XTokenKind::Float;
            if (m_floatBytes == 8) {
                token.number = platform::GetF64(m_data + m_pos);
            } else {
                token.number = platform::GetF32(m_data + m_pos);
            }
            m_pos += static_cast<size_t>(m_floatBytes);
        } else {
            token.kind = XTokenKind::Integer;
            token.number = Dword();
            m_pos += 4;
        }
        --m_listRemaining;
        return token;
    }
    for (;;) {
        // position records where the code starts, counted from the file start.
        token.position.offset = m_baseOffset + m_pos;
        if (m_pos >= m_size) {
            token.kind = XTokenKind::End;
            return token;
        }
        if (m_size - m_pos < 2) {
            return Fail(token, "a token is cut off at the end of the data");
        }
        uint16_t code = Word();
        m_pos += 2;
        // A string is followed by its terminator (';' or ','), which some
        // writers store as a 32-bit value: its zero upper half is skipped.
        int stringState = m_afterString ? 1 : 0;
        m_afterString = false;
        switch (code) {
            case kTokName:
            case kTokString: {
                if (RemainingBytes() < 4) {
                    return Fail(token, "a name is cut off at the end of the data");
                }
                uint32_t count = Dword();
                m_pos += 4;
                // count is checked against the bytes left before it is used, so a bad length fails
                // here instead of reading beyond the data.
                if (count > RemainingBytes()) {
                    return Fail(token, "a text of " + std::to_string(count) +
                                           " bytes runs past the end of the data");
                }
                token.kind = code == kTokName ? XTokenKind::Name : XTokenKind::String;
                token.text = std::string_view(reinterpret_cast<const char*>(m_data + m_pos), count);
                m_pos += count;
                // Only strings set the flag; a name gets no terminator handling.
                m_afterString = code == kTokString;
                return token;
            }
            case kTokInteger:
                if (RemainingBytes() < 4) {
                    return Fail(token, "an integer is cut off at the end of the data");
                }
                token.kind = XTokenKind::Integer;
                token.number = Dword();
                m_pos += 4;
                return token;
            case kTokGuid: {
                if (RemainingBytes() < 16) {
                    return Fail(token, "a GUID is cut off at the end of the data");
                }
                token.kind = XTokenKind::Guid;
                token.guid.data1 = Dword();
                token.guid.data2 =
                    static_cast<uint16_t>(m_data[m_pos + 4] | (m_data[m_pos + 5] << 8));
                token.guid.data3 =
                    static_cast<uint16_t>(m_data[m_pos + 6] | (m_data[m_pos + 7] << 8));
                std::memcpy(token.guid.data4.data(), m_data + m_pos + 8, 8);
                m_pos += 16;
                return token;
            }
            case kTokIntegerList:
            case kTokFloatList: {
                if (RemainingBytes() < 4) {
                    return Fail(token, "a list is cut off at the end of the data");
                }
                uint32_t count = Dword();
                m_pos += 4;
                size_t valueBytes = code == kTokFloatList ? static_cast<size_t>(m_floatBytes) : 4;
                // Comparing with the remaining bytes divided by the value size avoids overflow in
                // count * valueBytes.
                if (count > RemainingBytes() / valueBytes) {
                    return Fail(token, "a list of " + std::to_string(count) +
                                           " values runs past the end of the data");
                }
                // An empty list yields no token, and the loop reads the next code instead.
                if (count == 0) {
                    continue;
                }
                m_listRemaining = count;
                m_listIsFloat = code == kTokFloatList;
                // The recursive call takes the first value through the list branch at the top and
                // returns it.
                return Next();
            }
            case kTokOpenBrace:
                token.kind = XTokenKind::OpenBrace;
                return token;
            case kTokCloseBrace:
                token.kind = XTokenKind::CloseBrace;
                return token;
            case kTokOpenParen:
                token.kind = XTokenKind::OpenParen;
                return token;
            case kTokCloseParen:
                token.kind = XTokenKind::CloseParen;
                return token;
            case kTokOpenBracket:
                token.kind = XTokenKind::OpenBracket;
                return token;
            case kTokCloseBracket:
                token.kind = XTokenKind::CloseBracket;
                return token;
            case kTokOpenAngle:
                token.kind = XTokenKind::OpenAngle;
                return token;
            case kTokCloseAngle:
                token.kind = XTokenKind::CloseAngle;
                return token;
            case kTokDot:
                token.kind = XTokenKind::Dot;
                return token;
            case kTokComma:
            case kTokSemicolon:
                token.kind = code == kTokComma ? XTokenKind::Comma : XTokenKind::Semicolon;
                // stringState is 1 only when the previous token was a string. A zero word after
                // the terminator is then skipped, so a ';' stored as the bytes 14 00 00 00 reads
                // as one Semicolon.
                if (stringState == 1 && RemainingBytes() >= 2 && Word() == 0) {
                    m_pos += 2;
                }
                return token;
            case kTokTemplate:
                token.kind = XTokenKind::Template;
                return token;
            case kTokArray:
                token.kind = XTokenKind::Array;
                return token;
            case kTokWord:
            case kTokDword:
            case kTokFloat:
            case kTokDouble:
            case kTokChar:
            case kTokUchar:
            case kTokSword:
            case kTokSdword:
            case kTokLpstr:
            case kTokUnicode:
            case kTokCstring: {
                // The table is indexed by code - kTokWord, so its entries follow codes 40 to 51 in
                // order. The None entry sits at the VOID code, which its own case rejects before
                // any lookup.
                static const XPrimitive kTypes[] = {
                    XPrimitive::Word, XPrimitive::Dword,  XPrimitive::Float,   XPrimitive::Double,
                    XPrimitive::Char, XPrimitive::Uchar,  XPrimitive::Sword,   XPrimitive::Sdword,
                    XPrimitive::None, XPrimitive::String, XPrimitive::Unicode, XPrimitive::Cstring,
                };
                token.kind = XTokenKind::Primitive;
                token.primitive = kTypes[code - kTokWord];
                return token;
            }
            case kTokVoid:
                return Fail(token, "the VOID type is not supported");
            default:
                return Fail(token, "unknown binary token " + std::to_string(code));
        }
    }
}

}  // namespace gfx
