/*
 * Compares major (value/100) first, then minor (value%100). For example, having 322 while 325 is
 * wanted gives VERSION_UPGRADE.
 */
#include "stored/version_compare.h"

#include <cstddef>
#include <cstring>

#include "field_ids.h"

int CompareVersions(DWORD have, DWORD want) {
  const DWORD haveMajor = have / 100;
  const DWORD wantMajor = want / 100;
  if (haveMajor < 3 && wantMajor < 3) return VERSION_TOO_OLD;
  if (haveMajor == wantMajor) return have % 100 < want % 100 ? VERSION_UPGRADE : VERSION_ACCEPT;
  return haveMajor > wantMajor ? VERSION_ACCEPT : VERSION_TOO_OLD;
}
