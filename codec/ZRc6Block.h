#pragma once
// RC6-32/20/b, the block cipher under the session cipher, written out so
// that many blocks can be enciphered side by side: deciphering with 8-bit
// cipher feedback needs one block per byte, but every block it needs is
// known in advance. The bytes are those of the published cipher (words
// little-endian); keys of 0 to 255 bytes.
#include <cstddef>
#include <cstdint>

class TZRc6Block
{
public:
    static constexpr int BlockSize = 16;

    void SetKey(const std::uint8_t *key, std::size_t length);
    void EncryptBlock(const std::uint8_t *in, std::uint8_t *out) const;
    // The first byte of the encryption of the block at in.
    std::uint8_t FirstByte(const std::uint8_t *in) const;
    // Enciphers size bytes of data in place with 8-bit cipher feedback
    // from the 16-byte feedback block, which is left holding the last 16
    // bytes of the feedback.
    void EncipherCfb8(std::uint8_t *feedback, std::uint8_t *data, std::size_t size) const;
    // The first bytes of the encryptions of the count blocks that start at
    // in, in + 1, ..., in + count - 1; in holds count + 15 bytes.
    void FirstBytesOfWindows(const std::uint8_t *in, std::size_t count, std::uint8_t *out) const;

private:
    std::uint32_t S[44] = {};
};
