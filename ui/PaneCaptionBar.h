#pragma once
// The caption bar of a docking pane: the style's caption colour behind the pane's
// title, the active one while the pane holds the focus, and the title in the
// matching text colour. The bar paints itself, so that the pane's controls never
// meet a style sheet.

#include <QWidget>

class QLabel;

class PaneCaptionBar : public QWidget
{
public:
    explicit PaneCaptionBar(QWidget* parent = nullptr);

    // The label that shows the title in the caption's text colour.
    void SetTitle(QLabel* title);
    void SetActive(bool active);
    // Takes the colours of the style installed now.
    void Restyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ColourTitle();

    QLabel* m_title = nullptr;
    bool m_active = false;
};
