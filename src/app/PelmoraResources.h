#pragma once
// The program's compiled-in resources (icons, pictures, help pages, the agreement text) live
// in the window library; a program or test that links it registers them once with this call.
namespace pelmora {
void InitPelmoraResources();
}  // namespace pelmora
