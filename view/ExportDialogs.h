#pragma once
// The label-font questions of exported images, in their least form until their
// dialogs are built: each takes its start values from the profile, clamped as the
// dialogs clamp them, and DoModal accepts them without showing anything.

// The label font of measurement objects in an exported image. Base height: the
// image height x 16 / 1024; ("ExportOptions", "fontzoom") 25-400 percent and
// ("ExportOptions", "fontweight") 0-2.
class CExportOptionsDlg
{
public:
    explicit CExportOptionsDlg(int imageHeight);
    int DoModal();
    int FontHeight() const { return m_base * m_zoom / 100; }
    int FontWeight() const { return m_weight; }

private:
    int m_base;
    int m_zoom;
    int m_weight;
};

// The marks and labels of the manual count in an exported image; the view reads
// base, zoom and weight ("ManualCountExport") and hands them over clamped.
class CManualCountExportDlg
{
public:
    CManualCountExportDlg(int base, int zoom, int weight) : m_base(base), m_zoom(zoom), m_weight(weight) {}
    int DoModal();
    // The resulting size in percent: zoom x base / 100.
    int ResultSize() const { return m_zoom * m_base / 100; }
    int Zoom() const { return m_zoom; }
    int Weight() const { return m_weight; }

private:
    int m_base;
    int m_zoom;
    int m_weight;
};

// The start values of the manual-count export for an image of that height: base =
// height x 100 / 1024, ("ManualCountExport", "zoom") held to 25-400 and
// ("ManualCountExport", "weight") to 0-2.
CManualCountExportDlg ManualCountExportStart(int imageHeight);
