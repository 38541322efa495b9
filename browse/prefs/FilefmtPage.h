#pragma once
// The file page of the preferences: every format the program reads, with a check
// that decides whether the folder browser lists its files, and the format's options
// dialog. The page edits a copy of the table's flags; Apply copies them back.

#include "core/FileFormatTable.h"
#include "ui/PropertySheet.h"

#include <QSize>

#include <array>
#include <functional>

class QModelIndex;
class QPainter;
class QPushButton;
class QStyleOptionViewItem;
class QTableWidget;

class CFilefmtPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kListId = 1080;
    static constexpr int kOptionsId = 1087;
    static constexpr int kCheckColumn = 3;

    // `telescopeFiles`: SER and FITS are the program's own files, whose options it
    // sets itself.
    explicit CFilefmtPage(bool telescopeFiles, QWidget* parent = nullptr);

    // Takes the enabled flags of the table.
    void CopyFlags(const FileFormatTable& table);
    const std::array<int, kFileFormatRows>& EnabledCopy() const { return m_enabledCopy; }

    bool OnApply() override;

    QTableWidget* List() const { return m_list; }
    QPushButton* OptionsButton() const { return m_options; }

    // The list's reactions, reachable for tests: a click at a point of the list's
    // viewport, a double click in a cell, a change of the selection.
    void OnListClick(const QPoint& point);
    void OnListDblClk(int row, int column);
    void UpdateOptionsButton();
    // Opens the options of the format of row i (nothing for an empty slot).
    void OpenOptions(int row);
    // The square of row's check glyph, in viewport coordinates.
    QRect GlyphSquare(int row) const;

    // Runs a format's options dialog; tests replace it. `kind` is "ser", "fits" or
    // "tesopt" (then `format` is the image-file library's format id).
    using OptionsRunner = std::function<void(const QString& kind, int format)>;
    void SetOptionsRunner(OptionsRunner runner) { m_runner = std::move(runner); }

    void DrawListItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const FileFormatEntry* Entry(int row) const;
    bool HasOptionsDialog(int row) const;
    void RunOptions(const QString& kind, int format);

    const bool m_telescopeFiles;
    QTableWidget* m_list;
    QPushButton* m_options;
    std::array<int, kFileFormatRows> m_enabledCopy{};
    QSize m_glyph;
    OptionsRunner m_runner;
};
