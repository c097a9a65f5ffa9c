#pragma once
// The stored form of an analytic table's layout, as a cross-table template
// keeps it on the server: a fixed tag line and a JSON object. The client
// writes and reads it; the server checks a layout before it keeps one.
#include <QByteArray>

// The tag line every stored layout starts with.
QByteArray ZSliceMagic();

// True when the bytes carry the tag line followed by one JSON object.
bool ZIsSliceText(const QByteArray &AText);
