#include "players/verrou.h"

#include "players/citation.h"
#include "players/ecrituredurable.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr char kSousDossier[] = "verrous";

// The locks live one level down, apart from the writer's leftovers that cleaning removes.
bool preparerDossier(const QString& dossier)
{
    QByteArray ecriture;
    if (dossierEcriture(QFile::encodeName(dossier), ecriture) != 0)
        return false;
    const QByteArray verrous = ecriture + '/' + kSousDossier;
    // As open to the other accounts as the writing folder is.
    return creerDossierPartage(verrous) == 0;
}

// Whether the lock file is this seat's own: QLockFile writes the process number, the
// application and the machine.
bool estANous(const QString& chemin)
{
    qint64 pid = 0;
    QString poste;
    QString application;
    return QLockFile(chemin).getLockInfo(&pid, &poste, &application) &&
           pid == QCoreApplication::applicationPid() && poste == QSysInfo::machineHostName();
}

// A release can be refused for a moment on a shared folder: the file server still counts a
// handle open on the lock (a close on its way from a client) and will not remove the file.
// Left there, the lock would keep the pupil off every other seat until it grows stale. Removed
// again while it is still this seat's own, for half a second at most.
void effacerReste(const QString& chemin)
{
    constexpr int kEssais = 25;
    constexpr unsigned long kPauseMs = 20;
    for (int essai = 0; essai < kEssais && QFile::exists(chemin); ++essai) {
        if (essai > 0)
            QThread::msleep(kPauseMs);
        if (!estANous(chemin) || QFile::remove(chemin))
            return;
    }
}

} // namespace

Verrou::Verrou()
{
    m_entretien.setInterval(kEntretienVerrou);
    QObject::connect(&m_entretien, &QTimer::timeout, [this] {
        // Touching the file tells the other machines this seat is alive.
        if (!m_chemin.isEmpty())
            ::utimensat(AT_FDCWD, m_chemin.constData(), nullptr, 0);
    });
}

Verrou::~Verrou()
{
    liberer();
}

QString Verrou::chemin(const QString& dossier, const QString& nom)
{
    const QByteArray empreinte =
        QCryptographicHash::hash(nom.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
    return dossier + QLatin1String(kDossierEcriture) + QLatin1Char('/') +
           QLatin1String(kSousDossier) + QLatin1Char('/') + QString::fromLatin1(empreinte) +
           QStringLiteral(".verrou");
}

bool Verrou::tient(const QString& nom) const
{
    return m_fichier && m_nom == nom;
}

void Verrou::liberer()
{
    m_entretien.stop();
    const QString chemin = QFile::decodeName(m_chemin);
    m_fichier.reset(); // unlocks
    m_nom.clear();
    m_chemin.clear();
    if (!chemin.isEmpty())
        effacerReste(chemin);
}

void Verrou::prendre(const QString& dossier, const QString& nom)
{
    if (tient(nom))
        return;
    liberer();
    if (!preparerDossier(dossier))
        return;
    const QString fichier = chemin(dossier, nom);
    auto verrou = std::make_unique<QLockFile>(fichier);
    verrou->setStaleLockTime(kVerrouPerime);
    if (verrou->tryLock(std::chrono::milliseconds(0))) {
        m_fichier = std::move(verrou);
        m_nom = nom;
        m_chemin = QFile::encodeName(fichier);
        m_entretien.start();
        return;
    }
    if (verrou->error() != QLockFile::LockFailedError)
        return;
    qint64 pid = 0;
    QString poste;
    QString application;
    verrou->getLockInfo(&pid, &poste, &application);
    if (poste.isEmpty())
        throw ErreurOccupe(QStringLiteral("%1 joue déjà sur un autre poste.").arg(citation(nom)));
    if (poste == QSysInfo::machineHostName())
        throw ErreurOccupe(
            QStringLiteral("%1 joue déjà dans une autre fenêtre du jeu, sur ce poste (%2).")
                .arg(citation(nom), poste));
    throw ErreurOccupe(
        QStringLiteral("%1 joue déjà sur un autre poste (%2).").arg(citation(nom), poste));
}
