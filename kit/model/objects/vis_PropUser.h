#pragma once
// The user values of the element and solution properties: the value store's negative value
// types go to the property's user-value store (kit/model/objects/vis_UProp.h) through these
// functions, and both properties append a user value the same way. A failure of the
// user-value store is the property's: its code moves to the property's error code (the
// report names the property's operation).
#include "kit/model/objects/vis_ValueStore.h"

struct vis_UProp;

struct vis_PropUser
{
    vis_ValueUser functions; // what the value store calls; functions.store is this record
    int* ierr;               // the owning property's error code
    vis_UProp* uprop;        // owned by the property
};

// Makes an empty user-value store for the property whose error code is ierr; false (and
// nothing reported) when it cannot be allocated.
bool vis_PropUserCreate(vis_PropUser* user, int* ierr);
// Hands the store's user values to the user-value store (the property record must stay
// where it is while the store uses it).
void vis_PropUserAttach(vis_PropUser* user, vis_ValueStore* store);
// Releases every user value (the store stays, empty) or the store itself.
void vis_PropUserClear(vis_PropUser* user);
void vis_PropUserEnd(vis_PropUser* user);
// Sets the number of user values (the rule of the property's count type); a smaller number
// is refused ("Decreasing user number, num= %d").
void vis_PropUserSetNumber(vis_PropUser* user, const char* name, int number);
// Appends user value k = number + 1: the count type is set to k through the store's
// single-value setter (so that the property's rule raises the number), then user value k
// receives its number of dimensions, its name, its dimensions (when ndim > 0), its data
// type (2 when datatype is 4, else datatype) and its data from values of the source kind
// datatype (1 int, 2 float, 3 text, 4 double). Every failure is reported under name; the
// steps stop at the first.
void vis_PropUserAdd(vis_PropUser* user, vis_ValueStore* store, const char* name, int counttype, int ndim,
                     const char* username, const int* dims, int datatype, const void* values);
