#pragma once
// Token streams of the two encodings of .x files, giving the parser the same
// tokens for both. Text keywords ("template", "array", "DWORD") arrive as
// names; binary files have tokens of their own for them. The values of a
// binary integer or float list arrive one token per value.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gfx/xfile/XDataObject.h"
#include "gfx/xfile/XTemplate.h"

namespace gfx {

enum class XTokenKind : uint8_t {
    End,
    Error,  // the tokenizer's ErrorText() says what is wrong
    Name,
    String,
    Integer,
    Float,
    Guid,
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    OpenParen,
    CloseParen,
    OpenAngle,
    CloseAngle,
    Dot,
    Comma,
    Semicolon,
    Template,   // binary only
    Array,      // binary only
    Primitive,  // binary only: a primitive type keyword
};

struct XToken {
    XTokenKind kind = XTokenKind::End;
    // Name and String: the characters (a view into the input). Text numbers
    // also keep their characters here, so a name such as "01" can be used as one.
    std::string_view text;
    double number = 0.0;  // Integer and Float
    XGuid guid;
    XPrimitive primitive = XPrimitive::None;
    XPosition position;
};

// "'{'", "name 'Frame'", "end of file", ... for messages.
std::string DescribeToken(const XToken& token);

class XTextTokenizer {
public:
    // Whether every integer ReadNumbers gives fits a DWORD already.
    static constexpr bool kNumbersAreDwords = false;

    // text is the file after its 16-byte header; offsets count from the file start.
    explicit XTextTokenizer(std::string_view text, size_t baseOffset = 16);

    XToken Next();
    // Reads up to max numbers in a row (separators and comments between them
    // skipped) into out; stops before anything else, which Next() then gives.
    size_t ReadNumbers(double* out, size_t max);
    const std::string& ErrorText() const { return m_error; }
    size_t RemainingBytes() const { return static_cast<size_t>(m_end - m_cursor); }
    // How many numbers are known to come next without reading them: none
    // in text.
    size_t NumbersAhead() const { return 0; }

    // Where reading stands, to go back to after ReadNumbers (which never
    // fails, so the error text needs no saving).
    struct Mark {
        const char* cursor;
        const char* lineStart;
        uint32_t line;
    };
    Mark Save() const { return {m_cursor, m_lineStart, m_line}; }
    void Restore(const Mark& mark) {
        m_cursor = mark.cursor;
        m_lineStart = mark.lineStart;
        m_line = mark.line;
    }

private:
    XToken Lexeme(XToken token);
    XToken Fail(XToken token, std::string message);

    const char* m_begin;
    const char* m_cursor;
    const char* m_end;
    const char* m_lineStart;
    uint32_t m_line = 1;
    size_t m_baseOffset;
    std::string m_error;
};

class XBinaryTokenizer {
public:
    // Integer lists hold 32-bit values only.
    static constexpr bool kNumbersAreDwords = true;

    // data is the file after its 16-byte header (decompressed for bzip files);
    // floatBits is 32 or 64 as the header says.
    XBinaryTokenizer(std::span<const uint8_t> data, int floatBits, size_t baseOffset = 16);

    XToken Next();
    // Reads up to max values of integer and float lists in a row into out;
    // stops before any other token, which Next() then gives.
    size_t ReadNumbers(double* out, size_t max);
    const std::string& ErrorText() const { return m_error; }
    size_t RemainingBytes() const { return m_size - m_pos; }
    // How many numbers are known to come next without reading them: the rest
    // of the current list, or the length of a list about to start.
    size_t NumbersAhead() const;

    // Where reading stands, to go back to after ReadNumbers.
    struct Mark {
        size_t pos;
        uint32_t listRemaining;
        bool listIsFloat;
        bool afterString;
    };
    Mark Save() const { return {m_pos, m_listRemaining, m_listIsFloat, m_afterString}; }
    void Restore(const Mark& mark) {
        m_pos = mark.pos;
        m_listRemaining = mark.listRemaining;
        m_listIsFloat = mark.listIsFloat;
        m_afterString = mark.afterString;
    }

private:
    XToken Fail(XToken token, std::string message);
    uint16_t Word() const;
    uint32_t Dword() const;

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    size_t m_baseOffset;
    int m_floatBytes;
    uint32_t m_listRemaining = 0;
    bool m_listIsFloat = false;
    bool m_afterString = false;
    std::string m_error;
};

}  // namespace gfx
