#pragma once
// Where the database password is kept: in the desktop's secret store (the
// freedesktop Secret Service, reached with libsecret) when one is running on the
// session bus, otherwise in a file beside the profile that only the user may read
// (mode 0600). The profile itself holds no password.
//
// A profile of an earlier version kept it scrambled under ("Db", "Password"): it is
// read once, moved into the store and removed from the profile.

#include <QString>

class ProfileStore;

// The stored password of the profile's database settings; empty when none.
QString LoadDbPassword(ProfileStore& profile);
// Keeps the password (an empty one forgets it). False when it could be kept
// nowhere.
bool SaveDbPassword(ProfileStore& profile, const QString& password);

// The file that holds the password when no secret store is running.
QString DbPasswordFilePath(const ProfileStore& profile);
// True when a Secret Service owns its name on the session bus. Nothing is started
// to find out: a bus or a service that would have to be launched counts as none.
bool SecretServiceRunning();
