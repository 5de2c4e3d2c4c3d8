#pragma once

#include <QLabel>

// Set to true on a list that stays hidden: screen readers are then told of no rows in it. Read
// once the window exists, as soon as Annonce is in use.
inline constexpr char kSansLignesAccessibles[] = "sansLignesAccessibles";

// A line that screen readers speak as soon as it changes, without taking the focus: its role is
// a notification, and each message makes it appear afresh, which is what screen readers such as
// Orca read out for notifications. A silent one shows nothing on screen (1 × 1, unpainted), for
// what the window already shows in colours and pictures.
//
//   auto* annonce = new Annonce(client, Annonce::Silencieuse);
//   annonce->annoncer(QStringLiteral("Bravo !"));
class Annonce : public QLabel {
    Q_OBJECT
public:
    enum Mode { Silencieuse, Affichee };
    Annonce(QWidget* parent, Mode mode);

    void annoncer(const QString& texte);
    Mode mode() const { return m_mode; }

signals:
    // After each message, for whoever follows them in-process.
    void annoncee(const QString& texte);

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    Mode m_mode;
};
