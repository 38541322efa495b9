#pragma once
// A label for a file path: a path has no spaces to wrap at, so it wraps at any
// character and grows in height to show the whole path.

#include <QLabel>

class CPathLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CPathLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect(int width) const;
};
