#include "app/PelmoraResources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitResourcesOnce() { Q_INIT_RESOURCE(pelmora); }

namespace pelmora {
void InitPelmoraResources()
{
    static const bool done = (InitResourcesOnce(), true);
    (void)done;
}
}  // namespace pelmora
