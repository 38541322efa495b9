#pragma once
// The maker's side of update manifests: signing one with the private key of a
// brand-kind key pair (the program checks it with update/ManifestSignature.h).

#include "tools/brandfile/BrandKeyPair.h"

#include <QByteArray>

// The manifest with its signature comment at the end; a signature comment it
// already had is replaced. Empty when the key cannot sign.
QByteArray SignManifest(const BrandKeyPair& pair, const QByteArray& manifest);
