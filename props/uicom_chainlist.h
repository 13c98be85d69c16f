// The keyed chain list of the property sheets: a counted list of nodes
// {key, sub-key, next, data}, new nodes at the head, so that a walk from the
// head goes from the node added last to the node added first. The list and
// its nodes are global memory; the data blocks are the caller's: once added,
// a block belongs to the list's owner, who frees the blocks before the list
// is destroyed (destroying frees the nodes only).
//
// In-memory records: pointers are pointer-wide, the fields keep their order.
// Results: 1 done, 0 failed, unless a function says otherwise.
#pragma once

#include "win32.h"

struct ChainNode {
    INT key;
    INT subkey;
    ChainNode* next; // the next older node; NULL after the oldest
    void* data;      // the caller's block
};

struct ChainList {
    INT count;       // the number of nodes
    ChainNode* head; // the node added last; NULL for an empty list
};

// A new empty list, NULL when out of memory.
ChainList* uiComChainListCreate(void);
// Adds a node holding data at the head and counts it. 0 for a NULL list or
// data, or when out of memory (the data then stays the caller's).
int uiComChainListAdd(ChainList* list, INT key, INT subkey, void* data);
// The node count; -1 for a NULL list.
int uiComChainListGetTblNum(const ChainList* list);
// The data of the head node (the one added last), with its successor in
// *next; NULL (and *next NULL) for a NULL or empty list.
void* uiComChainListSeqSearchStart(const ChainList* list, ChainNode** next);
// The data of `node`, with its successor in *next; NULL (and *next NULL) at
// the end (node NULL). With the start call it walks the list from the node
// added last to the node added first.
void* uiComChainListSeqSearchNext(const ChainNode* node, ChainNode** next);
// Frees every node (not its data) and the list, and sets *list to NULL. 1;
// 0 for a NULL address.
int uiComChainListDestroy(ChainList** list);
