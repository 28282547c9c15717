// TFormAreaDefine: the area illustration, a frameless picture docked at the main window's
// right edge that shows where the current city's formulas apply. Which picture, the sizes
// and the place are the core's (app/AreaIllustration); this window loads, shows and moves.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QFrame;

// The picture: scaled into the widget with its proportions kept, centred.
class AreaImage : public QWidget {
    Q_OBJECT
public:
    explicit AreaImage(QWidget* parent);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class TFormAreaDefine : public QWidget {
    Q_OBJECT
public:
    // A window of its own owned by mainWindow, which it follows.
    explicit TFormAreaDefine(QWidget* mainWindow);

    enum class Shown { Picture, NoPicture, Unreadable };
    // Searches the picture folder for the province's or the city's picture: shows the first
    // found at the main window's right edge in the normal size, without taking the focus;
    // hides the window when there is none or when the file found is no picture.
    Shown showArea(const QString& pictureFolder, const QString& province, const QString& city);
    // The file shown last (empty when hidden).
    QString pictureFile() const { return pictureFile_; }
    // Places the window beside the main window when it is visible (after a move or a
    // resize of the main window), on the screen and clear of the main window where there
    // is room (app::placeIllustration).
    void followMainWindow();
    // True while the picture is shown at its own size (after a double click).
    bool fullSize() const { return full_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double dpi() const;
    void toggleSize();
    // Sizes and places the window for the current picture and mode.
    void place();
    bool full_ = false;

    QWidget* main_;
    QFrame* bevel_;
    AreaImage* Image_AreaDefine;
    QString pictureFile_;
};
