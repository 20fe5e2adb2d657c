#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <span>
#include <vector>

// Pieces of bytes read as one seekable, read-only device: views of a buffer that the caller
// keeps alive, and small pieces of its own. A reader sees a file with a few chunks left out,
// replaced or added, without the file being copied.
class SplicedBytes final : public QIODevice {
  public:
    SplicedBytes() = default;
    void Append(std::span<const std::uint8_t> view); // not copied
    void AppendOwned(QByteArray bytes);
    bool OpenForReading() { return open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    struct Piece {
        const char* data;
        qint64 size;
        qint64 start; // in the whole
    };
    std::vector<Piece> m_pieces;
    std::vector<QByteArray> m_owned; // a QByteArray keeps its data where it is when moved
    qint64 m_size = 0;
};
