#pragma once
// The stored record of a measurement object: a base part written by Shape::Write
// and the class's own tail after it. Records travel inside measurement blocks and
// on the clipboard; every record of a block is read with the block's format
// version, and every read is bounded by the record's declared size.

#include <QPoint>
#include <QString>

#include <cstdint>

class BinaryReader;
class BinaryWriter;
class CLayer;
class Shape;

// The size of the base part a format version reads: 60 bytes up to version 3,
// 197 up to 10, 198 up to 14, 206 from 15 on.
int ShapeBasePartSize(int version);

// Reads one record at the reader's position: picks the class from the stored
// type id, lets it read itself for the version and masks its label items. Null
// for a size below 4, a type id of no class, a record that reaches past the data,
// a missing layer or a refused tail; the reader then stands where reading stopped.
// The caller owns the object and puts it in the layer's list itself.
Shape* CreateShapeFromRecord(BinaryReader& in, int version, CLayer* layer);

// Writes `count` points minus the origin: two i32 each, or with `asShort` the low
// 16 bits of each coordinate (the freehand outlines).
void WritePointsRelative(BinaryWriter& out, const QPoint* points, int count, int originX, int originY,
                         bool asShort);

// ANSI text of old records and layer names, in the Windows-1252 code page, cut at
// its first NUL.
QString DecodeAnsiText(const char* bytes, int size);

// Stop boxes of "ids_errorfile" and "ids_errordata"; both answer 0.
int ShowFileErrorBox();
int ShowDataErrorBox();
