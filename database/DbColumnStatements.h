#pragma once
// The statements that change one column of an existing image database: its
// configuration row in TBCFGPZ and its place in TBMAINZY. Names are quoted or
// folded for the kind; titles, defaults and value lists travel as parameters.

#include "database/DbSchema.h"
#include "database/DbmsKind.h"
#include "database/odbc/DbValue.h"

// "ALTER TABLE TBMAINZY ADD ..." with the column's SQL type.
DbStatement BuildAddColumnStatement(const DbColumn& column, DbmsKind kind);
// Changes a decimal column's digits after the point.
DbStatement BuildAlterScaleStatement(const DbColumn& column, int scale, DbmsKind kind);
// The index of a column.
DbStatement BuildCreateIndexStatement(const QString& name, DbmsKind kind);
DbStatement BuildDropIndexStatement(const QString& name, DbmsKind kind);
DbStatement BuildDropColumnStatement(const QString& name, DbmsKind kind);

// Configuration rows, addressed by the column's folded name.
DbStatement BuildVisibilityUpdate(const DbColumn& column, DbmsKind kind);
DbStatement BuildWidthUpdate(const DbColumn& column, DbmsKind kind);
DbStatement BuildOrderUpdate(const DbColumn& column, DbmsKind kind);
// A user column's value list, enumeration flag, title and default.
DbStatement BuildAppearanceUpdate(const DbColumn& column, DbmsKind kind);
DbStatement BuildTitleUpdate(const DbColumn& column, DbmsKind kind);
DbStatement BuildConfigDelete(const QString& name, DbmsKind kind);
