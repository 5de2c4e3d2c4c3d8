#pragma once

#include <QWidget>
#include <optional>

// The game's gauge: a bar that fills from the bottom as the game advances, with the score across
// its middle. It keeps what it was last told to draw and draws it again at every repaint.
//
//   gauge->dessinerJauge(tics);         // bar only
//   gauge->dessinerScore(tics, points); // bar, then the score on it
class WidgetJauge : public QWidget {
    Q_OBJECT
public:
    explicit WidgetJauge(QWidget* parent = nullptr);

    void dessinerJauge(int percent);
    void dessinerScore(int percent, int score);
    // The window's zoom: pens and the score's font grow with it.
    void setEchelle(qreal echelle);

    int percent() const { return m_percent; }
    std::optional<int> score() const { return m_score; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_percent = 0;
    std::optional<int> m_score;
    bool m_dessinee = false; // plain colour until first drawn on
    qreal m_echelle = 1.0;
};
