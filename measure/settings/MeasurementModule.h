#pragma once
// The measurement module's settings store: loaded once at start-up (ordinary
// edition), saved at exit.

#include "measure/settings/ReportTemplates.h"

#include <QByteArray>
#include <QCursor>
#include <QString>

#include <cstdint>
#include <map>

struct MeasureColumnTable;
struct MeasureTableSet;
struct MeasurementContext;

// The module's cursors: the label-move cursor 536 and the drawing cursors 555, 273
// and 272, drawn at the screen's dpi. The arrow for other ids, and for all of them
// until they are loaded.
class MeasurementCursors
{
public:
    void Load();
    const QCursor& Cursor(int id) const;

private:
    std::map<int, QCursor> m_cursors;
};

// The module as start-up brings it up and exit saves it. The application keeps
// the one it made until exit; a test makes its own.
class MeasurementModule
{
public:
    // Start-up of the module over the run's measurement settings: drawing
    // constants, label titles, the factory defaults and the stored name prefixes,
    // then (with the settings key open) the stored settings, the tables and the
    // cursors. The context outlives the module.
    explicit MeasurementModule(MeasurementContext& context);
    // Whether start-up opened the settings key: a store that cannot be written
    // leaves it closed.
    bool KeyOpen() const { return m_keyOpen; }
    // Writes every object default, general option and the column layout back
    // (exit, ordinary edition), in one write of the store. Nothing while the key
    // is not open.
    void SaveSettings() const;
    // The drawing tools' cursors; arrows while the key is not open.
    const MeasurementCursors& Cursors() const { return m_cursors; }
    // The report driver of the image windows and the thumbnail strip, which
    // start-up registers.
    ReportTemplateDriver& Reports() { return m_reports; }

private:
    MeasurementContext& m_context;
    bool m_keyOpen = false;
    MeasurementCursors m_cursors;
    ReportTemplateDriver m_reports;
};
// The stored settings over the factory values: general options, then every object
// type's record.
void LoadMeasurementSettings(MeasurementContext& context);
// Units, the five tables, the visible user columns appended to the factory layout
// in `columns`, then the stored layout over a copy when it is valid, and the titles.
void LoadMeasurementTables(MeasureTableSet& tables, MeasureColumnTable& columns);

// The measuring cursor style (0 cross, 1 crosshair, 2 point, 3 none): returns the
// current one and, given a new one, keeps that.
int ExchangeCursorStyle(const int* newStyle);
// Marks every layer set for redraw and repaints its window.
void RedrawAllLayerSets();
// Writes a string value under the settings key (the object-name prefixes).
void SetMeasureRegString(const QString& name, const QString& text);

// Readers of the settings key: each gives the default unless the value has exactly
// the expected type and size.
bool ReadMeasureRegDword(const QString& name, std::uint32_t& out, std::uint32_t defaultValue);
// A 64-bit value (the label-item masks): only a QWORD counts.
bool ReadMeasureRegQword(const QString& name, std::uint64_t& out, std::uint64_t defaultValue);
void ReadMeasureRegBool(const QString& name, bool& inOut);
void ReadMeasureRegPenStyle(const QString& name, std::uint32_t& out, std::uint32_t defaultValue);
// maxUnits counts the terminator; an empty or longer text gives the default.
void ReadMeasureRegString(const QString& name, QString& out, int maxUnits, const QString& defaultValue);
// A binary value of exactly `size` bytes, else the default block (or zeros).
// Returns the size the store holds for the value (`size` when absent).
int ReadMeasureRegBinary(const QString& name, QByteArray& out, int size, const QByteArray& defaultBlock);
