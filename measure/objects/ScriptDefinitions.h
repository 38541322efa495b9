#pragma once
// The user's script-defined values as the objects read them: each definition
// belongs to one column of the measurement list and to one object kind (or to a
// kind of object group). The list is loaded with the measurement tables; while it
// is absent there are no script values.

#include <QByteArray>
#include <QString>

#include <vector>

struct Rowtype;

// A user column of the measurement list.
struct Coltype
{
    QString guid;
    QString name;
    int flag = 0;
    // The column's key in the list and in the result caches (above 128).
    int key = 0;
};

struct Luaobj
{
    int valueType = 0;                   // "type": 0 real ... 6 string
    QByteArray code;                     // "code"
    int columnKind = 0;                  // "mtype": a built-in column kind, 1-128
    const Coltype* userColumn = nullptr; // "cguid"
    int objectKind = 0;                  // "draw": the kind of object it is for
    // "mguid": the id text of the object-group definition it is for; empty for
    // scripts on single objects.
    QString groupType;
    // "rguid": the summary row it fills, for scripts over a whole layer.
    const Rowtype* rowType = nullptr;
};

// The process-wide definitions, or null while none are loaded.
extern std::vector<Luaobj>* LuaObjectList;

// The column key of a definition: its user column's key, else its column kind;
// 0 when it has neither.
int ScriptColumnKey(const Luaobj& definition);

// The translation key of a built-in column kind 0-25 ("ids_index", "ids_name",
// ...); empty for other kinds.
QString ColumnKindName(int kind);

// The row name of a definition: its user column's name, else the translated title
// of its column kind.
QString LuaObjectDisplayName(const Luaobj& definition);
