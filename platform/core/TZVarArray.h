#pragma once
// A numeric variant array: element type, bounds per dimension and the
// elements' little-endian bytes, row after row. Codes, districts and report
// results travel in this form.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <optional>

struct TZVarArray
{
    // Element types with the platform's variant type codes.
    enum TElemType : quint8 {
        varSmallint = 0x02,
        varInteger = 0x03,
        varSingle = 0x04,
        varDouble = 0x05,
        varByte = 0x11,
        varWord = 0x12,
        varLongWord = 0x13,
        varInt64 = 0x14,
    };

    TElemType ElemType = varInteger;
    QList<QPair<qint32, qint32>> Bounds; // low and high bound of each dimension
    QByteArray Data;

    static int ElemSize(TElemType type);
    int ElemSize() const { return ElemSize(ElemType); }
    qint64 ElemCount() const;
    bool IsConsistent() const { return ElemCount() * ElemSize() == Data.size(); }
    // The element at a flat index of a consistent array as a number (64-bit
    // integers as far as a double holds them); none for an element type
    // that is no number.
    std::optional<double> ValueAt(qint64 index) const;

    bool operator==(const TZVarArray &other) const = default;

    // A one-dimensional array of 32-bit integers, lower bound 0.
    static TZVarArray OfIntegers(const QList<qint32> &values);
    // The elements of a consistent one-dimensional integer array; false for
    // any other array.
    bool ToIntegers(QList<qint32> &values) const;
};

Q_DECLARE_METATYPE(TZVarArray)
