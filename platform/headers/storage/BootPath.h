// SPDX-License-Identifier: MIT
#ifndef _BOOT_PATH_H
#define _BOOT_PATH_H

// The system's fixed paths begin with "/boot". They are mapped onto the host
// so that nothing is written to the host's real /boot and no fixed name in a
// shared temporary folder can be taken over by another user:
//
//   /boot/var/tmp          the private folder of the work folders that the
//                          window app's builds make for themselves,
//                          ${XDG_CACHE_HOME:-$HOME/.cache}/tapesmith/tmp
//   /boot/var/builds       the folder of the work folders that builds from
//                          the command line make for themselves,
//                          ${XDG_CACHE_HOME:-$HOME/.cache}/tapesmith/builds
//   /boot/home/config/bin  the folder of the helper programs, as the
//                          application names it at start-up
//   /boot/home             the user's home folder
//   anything else /boot/.. ${XDG_CACHE_HOME:-$HOME/.cache}/tapesmith/boot/..
//
// When TAPESMITH_BOOT names a folder, "/boot" maps literally to it instead.

#include <SupportDefs.h>

#include <string>

/// The host path for path. Paths outside "/boot" come back unchanged.
std::string boot_path(const char* path);

/// Makes sure the folder at hostPath exists and that nobody else can steer
/// it. hostPath must lie below the private base (TAPESMITH_BOOT, else
/// ${XDG_CACHE_HOME:-$HOME/.cache}), which must exist and must not be a
/// symbolic link. Every folder above the base must belong to the user or
/// root, and may be writable by others only with the sticky bit, so that
/// nobody else can put another folder in the base's place. The base and
/// every folder below it down to hostPath must be owned by the user and
/// writable by nobody else; none may be a symbolic link. Missing folders are created with mode 0700. On
/// success, when descriptor is not NULL, *descriptor is an open (close-on-exec)
/// descriptor of the folder checked, for the caller to close. On refusal
/// *error is a sentence naming the folder.
status_t prepare_private_folder(const std::string& hostPath, std::string* error,
	int* descriptor = NULL);

/// Maps "/boot/home/config/bin" to folder from now on. Until a program calls
/// it (before it starts other threads), that folder follows "/boot/home".
void set_boot_helper_folder(const std::string& folder);

#endif
