#include "codec/ZRc6Block.h"
#include <QtEndian>
#include <algorithm>
#include <iterator>

namespace {

constexpr int Rounds = 20;
constexpr int KeyWords = 2 * Rounds + 4;

inline std::uint32_t Rotl(std::uint32_t x, std::uint32_t n)
{
    n &= 31;
    return (x << n) | (x >> ((32 - n) & 31));
}

inline std::uint32_t Load(const std::uint8_t *p)
{
    return qFromLittleEndian<std::uint32_t>(p);
}

// Round i of the cipher on the block's words.
__attribute__((always_inline)) inline void Round(const std::uint32_t *S, int i, std::uint32_t &A, std::uint32_t &B,
                                                 std::uint32_t &C, std::uint32_t &D)
{
    const std::uint32_t t = Rotl(B * (2 * B + 1), 5);
    const std::uint32_t u = Rotl(D * (2 * D + 1), 5);
    A = Rotl(A ^ t, u) + S[2 * i];
    C = Rotl(C ^ u, t) + S[2 * i + 1];
    const std::uint32_t x = A;
    A = B;
    B = C;
    C = D;
    D = x;
}

// The first byte of the encryption of the block of words A, B, C, D: the
// low byte of the B that leaves round 19 (round 20 only moves it into A)
// plus the last-but-one key word. Of round 19 only that B, the new C, is
// needed.
__attribute__((always_inline)) inline std::uint8_t FirstByteOfWords(const std::uint32_t *S, std::uint32_t A,
                                                                    std::uint32_t B, std::uint32_t C, std::uint32_t D)
{
    B += S[0];
    D += S[1];
#pragma GCC unroll 18
    for (int i = 1; i < Rounds - 1; ++i)
        Round(S, i, A, B, C, D);
    const std::uint32_t t = Rotl(B * (2 * B + 1), 5);
    const std::uint32_t u = Rotl(D * (2 * D + 1), 5);
    return std::uint8_t(Rotl(C ^ u, t) + S[2 * (Rounds - 1) + 1] + S[2 * Rounds + 2]);
}

// Words of N blocks side by side. The lanes are several registers wide:
// each round waits on a multiplication, so independent registers keep the
// multiplier busy while one of them waits.
template <int N>
struct TLanes
{
    typedef std::uint32_t V __attribute__((vector_size(4 * N)));
};

// Rounds 1 to 19 of blocks in N lanes; the output's first word is the B
// that enters round 20 (which only moves it into A) plus the last-but-one
// key word, so round 20 itself is left out.
template <int N>
__attribute__((always_inline)) inline void WindowsIn(const std::uint32_t *S, const std::uint8_t *in, std::uint8_t *out)
{
    using V = typename TLanes<N>::V;
    V a, b, c, d;
    for (int k = 0; k < N; ++k) {
        a[k] = Load(in + k);
        b[k] = Load(in + k + 4);
        c[k] = Load(in + k + 8);
        d[k] = Load(in + k + 12);
    }
    b += S[0];
    d += S[1];
    for (int i = 1; i < Rounds; ++i) {
        V t = b * (b + b + 1);
        t = (t << 5) | (t >> 27);
        V u = d * (d + d + 1);
        u = (u << 5) | (u >> 27);
        const V ru = u & 31, rt = t & 31;
        a ^= t;
        a = ((a << ru) | (a >> ((32 - ru) & 31))) + S[2 * i];
        c ^= u;
        c = ((c << rt) | (c >> ((32 - rt) & 31))) + S[2 * i + 1];
        const V x = a;
        a = b;
        b = c;
        c = d;
        d = x;
    }
    b += S[2 * Rounds + 2];
    for (int k = 0; k < N; ++k)
        out[k] = std::uint8_t(b[k]);
}

using TWindowsFn = void (*)(const std::uint32_t *, const std::uint8_t *, std::uint8_t *);

// The widest lanes a processor runs, for the bulk of a text, and narrow
// ones for its end, where most wide lanes would run past the text.
struct TWindows
{
    std::size_t WideLanes;
    TWindowsFn Wide;
    std::size_t NarrowLanes;
    TWindowsFn Narrow;
};

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f"))) void Windows64(const std::uint32_t *S, const std::uint8_t *in, std::uint8_t *out)
{
    WindowsIn<64>(S, in, out);
}

__attribute__((target("avx512f"))) void Windows16Avx512(const std::uint32_t *S, const std::uint8_t *in,
                                                        std::uint8_t *out)
{
    WindowsIn<16>(S, in, out);
}

__attribute__((target("avx2"))) void Windows32(const std::uint32_t *S, const std::uint8_t *in, std::uint8_t *out)
{
    WindowsIn<32>(S, in, out);
}

__attribute__((target("avx2"))) void Windows8(const std::uint32_t *S, const std::uint8_t *in, std::uint8_t *out)
{
    WindowsIn<8>(S, in, out);
}
#endif

void Windows16(const std::uint32_t *S, const std::uint8_t *in, std::uint8_t *out)
{
    WindowsIn<16>(S, in, out);
}

void Windows4(const std::uint32_t *S, const std::uint8_t *in, std::uint8_t *out)
{
    WindowsIn<4>(S, in, out);
}

const TWindows &Windows()
{
    static const TWindows windows = [] {
#if defined(__x86_64__) || defined(__i386__)
        if (__builtin_cpu_supports("avx512f"))
            return TWindows{64, Windows64, 16, Windows16Avx512};
        if (__builtin_cpu_supports("avx2"))
            return TWindows{32, Windows32, 8, Windows8};
#endif
        return TWindows{16, Windows16, 4, Windows4};
    }();
    return windows;
}

} // namespace

void TZRc6Block::SetKey(const std::uint8_t *key, std::size_t length)
{
    length = std::min<std::size_t>(length, 255);
    std::uint32_t L[64] = {};
    for (std::size_t i = 0; i < length; ++i)
        L[i / 4] |= std::uint32_t(key[i]) << (8 * (i % 4));
    const int c = std::max<int>(1, int((length + 3) / 4));
    S[0] = 0xB7E15163u;
    for (int i = 1; i < KeyWords; ++i)
        S[i] = S[i - 1] + 0x9E3779B9u;
    std::uint32_t A = 0, B = 0;
    for (int s = 0, i = 0, j = 0; s < 3 * std::max(c, KeyWords); ++s) {
        A = S[i] = Rotl(S[i] + A + B, 3);
        B = L[j] = Rotl(L[j] + A + B, A + B);
        i = (i + 1) % KeyWords;
        j = (j + 1) % c;
    }
}

void TZRc6Block::EncryptBlock(const std::uint8_t *in, std::uint8_t *out) const
{
    std::uint32_t A = Load(in), B = Load(in + 4) + S[0], C = Load(in + 8), D = Load(in + 12) + S[1];
    for (int i = 1; i <= Rounds; ++i)
        Round(S, i, A, B, C, D);
    qToLittleEndian<std::uint32_t>(A + S[2 * Rounds + 2], out);
    qToLittleEndian<std::uint32_t>(B, out + 4);
    qToLittleEndian<std::uint32_t>(C + S[2 * Rounds + 3], out + 8);
    qToLittleEndian<std::uint32_t>(D, out + 12);
}

std::uint8_t TZRc6Block::FirstByte(const std::uint8_t *in) const
{
    return FirstByteOfWords(S, Load(in), Load(in + 4), Load(in + 8), Load(in + 12));
}

// Each cipher byte waits for the whole encryption before it, so the work
// is in making that one chain short: the feedback block stays in two
// registers instead of going through memory, where loading the words over
// a byte just stored stalls, and the keys are copied where the stores to
// the data cannot reach them.
void TZRc6Block::EncipherCfb8(std::uint8_t *feedback, std::uint8_t *data, std::size_t size) const
{
    std::uint32_t keys[KeyWords];
    std::copy(std::begin(S), std::end(S), keys);
    std::uint64_t low = qFromLittleEndian<std::uint64_t>(feedback);
    std::uint64_t high = qFromLittleEndian<std::uint64_t>(feedback + 8);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i]
                               ^ FirstByteOfWords(keys, std::uint32_t(low), std::uint32_t(low >> 32),
                                                  std::uint32_t(high), std::uint32_t(high >> 32));
        data[i] = c;
        low = (low >> 8) | (high << 56);
        high = (high >> 8) | (std::uint64_t(c) << 56);
    }
    qToLittleEndian(low, feedback);
    qToLittleEndian(high, feedback + 8);
}

void TZRc6Block::FirstBytesOfWindows(const std::uint8_t *in, std::size_t count, std::uint8_t *out) const
{
    const TWindows &windows = Windows();
    std::size_t i = 0;
    for (; i + windows.WideLanes <= count; i += windows.WideLanes)
        windows.Wide(S, in + i, out + i);
    for (; i + windows.NarrowLanes <= count; i += windows.NarrowLanes)
        windows.Narrow(S, in + i, out + i);
    for (; i < count; ++i)
        out[i] = FirstByte(in + i);
}
