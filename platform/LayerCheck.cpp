// SPDX-License-Identifier: MIT
// Linked with one kit whole and only the kits below it: a symbol the kit takes
// from a kit above it fails this link, so reaching up breaks the build.
int
main()
{
	return 0;
}
