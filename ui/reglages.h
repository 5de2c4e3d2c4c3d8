#pragma once

// The few texts a distributor may want to change, kept together.
namespace reglages {
inline constexpr const char* kAuteur = "l'équipe de Compléments";
inline constexpr const char* kContact = "complements@example.org";
inline constexpr const char* kSiteWeb = "https://complements.example.org";
inline constexpr const char* kTitreApplication = "Compléments";
} // namespace reglages
