// TMPiece: splitting a text at a one-byte delimiter into 0-based pieces, and replacing
// one piece. The source text is kept as given; SetPiece changes only the pieces.
// Not a tokenizer: no quoting, no escapes, no multi-byte delimiters.
#include "mvalue/MPiece.h"

namespace oskra::mvalue {

TMPiece::TMPiece(const std::string& text, char delimiter) : m_text(text), m_delimiter(delimiter)
{
    // An empty text has no pieces at all; otherwise delimiters + 1 pieces, the last one
    // being whatever follows the last delimiter (possibly empty).
    if (text.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            m_pieces.push_back(text.substr(start));
            break;
        }
        m_pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

int TMPiece::PieceCount() const
{
    return static_cast<int>(m_pieces.size());
}

std::string TMPiece::GetPiece(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_pieces.size())
        return {};
    return m_pieces[static_cast<std::size_t>(index)];
}

void TMPiece::SetPiece(int index, const std::string& value)
{
    // A negative index names no piece; past the end, empty pieces fill the gap so that
    // value becomes the piece at index, as SET $PIECE does in M.
    if (index < 0)
        return;
    const auto at = static_cast<std::size_t>(index);
    if (at >= m_pieces.size())
        m_pieces.resize(at + 1);
    m_pieces[at] = value;
}

} // namespace oskra::mvalue
