/*
 * Presents a list of byte ranges as one contiguous, seekable, read-only QIODevice. Append records
 * each non-empty view with its start in the whole; AppendOwned first stores the bytes in the
 * device itself. readData finds the piece holding the current position by binary search and copies
 * across consecutive pieces.
 */
#include "spliced_bytes.h"

#include <algorithm>
#include <cstring>

void SplicedBytes::Append(std::span<const std::uint8_t> view) {
    if (view.empty()) {
        // Skipping empty views keeps the starts strictly increasing, which the search in readData
        // needs.
        return;
    }
    m_pieces.push_back(
        {reinterpret_cast<const char*>(view.data()), static_cast<qint64>(view.size()), m_size});
    m_size += static_cast<qint64>(view.size());
}

void SplicedBytes::AppendOwned(QByteArray bytes) {
    m_owned.push_back(std::move(bytes));
    const QByteArray& kept = m_owned.back();
    Append(std::span(reinterpret_cast<const std::uint8_t*>(kept.constData()),
                     static_cast<std::size_t>(kept.size())));
}

qint64 SplicedBytes::readData(char* data, qint64 maxSize) {
    qint64 at = pos();
    qint64 copied = 0;
    // The last piece that starts at or before `at`.
    auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
                                  [](qint64 value, const Piece& p) { return value < p.start; });
    if (piece == m_pieces.begin()) {
        // Reached only with no pieces at all.
        return 0;
    }
    for (--piece; piece != m_pieces.end() && copied < maxSize; ++piece) {
        // Only the first piece can give a non-zero offset; each later one starts exactly where
        // `at` has moved to.
        const qint64 from = at - piece->start;
        if (from >= piece->size) {
            // The position lies at or past the end of the data.
            continue;
        }
        const qint64 n = std::min(piece->size - from, maxSize - copied);
        std::memcpy(data + copied, piece->data + from, static_cast<std::size_t>(n));
        copied += n;
        at += n;
    }
    return copied;
}
