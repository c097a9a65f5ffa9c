/*
 * Static helpers over QList<T> that build a list from a braced list, concatenate two into a new
 * list, append, and overwrite every element while keeping the size.
 */
#pragma once
// Class-level operations on dynamic arrays of one element type.
#include <QList>
#include <initializer_list>

template <typename T>
class TZArrayTools
{
public:
    static QList<T> Convert(std::initializer_list<T> values) { return QList<T>(values); }

    static QList<T> Combine(const QList<T> &first, const QList<T> &second) { return first + second; }

    static void Add(QList<T> &values, const T &value) { values.append(value); }

    static void SetValue(QList<T> &values, const T &value) { values.fill(value); }
};
