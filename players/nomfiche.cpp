#include "players/nomfiche.h"

#include "game/textes.h"

#include <QFile>
#include <sys/stat.h>

bool nomValide(const QString& dossier, const QString& nom)
{
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String(".."))
        return false;
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) ||
        nom.contains(QChar(u'\0')))
        return false;
    return cheminNatifFiche(dossier, nom).size() <= kLongueurCheminMax;
}

QString cheminFiche(const QString& dossier, const QString& nom)
{
    return dossier + nom;
}

QByteArray cheminNatifFiche(const QString& dossier, const QString& nom)
{
    return QFile::encodeName(cheminFiche(dossier, nom));
}

bool ficheExiste(const QString& dossier, const QString& nom)
{
    if (!nomValide(dossier, nom))
        return false;
    struct stat etat {};
    if (::stat(cheminNatifFiche(dossier, nom).constData(), &etat) != 0)
        return false;
    return !S_ISDIR(etat.st_mode);
}

bool inscriptionPossible(const QString& dossier, const QString& candidat)
{
    return !candidat.isEmpty() && candidat != QLatin1String(" ") &&
           candidat != kInviteInscription && candidat != kPersonne &&
           nomValide(dossier, candidat) && !ficheExiste(dossier, candidat);
}
