#include "services/notice_texts.h"

#include <array>

namespace {

constexpr std::array<LocalText, 7> TEXT{{
    {u"channel", u"Game results", u"Résultats des parties", u"Rezilta pati yo", u"Resultados de partidas"},
    {u"req_title", u"Update required", u"Mise à jour obligatoire", u"Ou dwe mete ajou",
     u"Actualización obligatoria"},
    {u"req_body",
     u"This version of {app} is no longer supported. Install the new version to keep playing.",
     u"Cette version de {app} n'est plus prise en charge. Installez la nouvelle version pour continuer à jouer.",
     u"Vèsyon {app} sa a pa mache ankò. Enstale nouvo vèsyon an pou w kontinye jwe.",
     u"Esta versión de {app} ya no es compatible. Instala la nueva versión para seguir jugando."},
    {u"opt_title", u"New version available", u"Nouvelle version disponible", u"Gen yon nouvo vèsyon",
     u"Nueva versión disponible"},
    {u"opt_body", u"{app} {v} is ready. Update now for the latest improvements.",
     u"{app} {v} est prête. Mettez à jour pour profiter des dernières améliorations.",
     u"{app} {v} pare. Mete ajou kounye a pou w jwenn dènye amelyorasyon yo.",
     u"{app} {v} está lista. Actualiza para tener las últimas mejoras."},
    {u"update", u"Update", u"Mettre à jour", u"Mete ajou", u"Actualizar"},
    {u"later", u"Later", u"Plus tard", u"Pita", u"Más tarde"},
}};

}  // namespace

std::span<const LocalText> notice_texts() { return TEXT; }
