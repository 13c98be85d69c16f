// The property sheets' chain list: only the operations the recipient list
// of the fax settings needs (create, add at the head, count, walk from the
// head, destroy). Searches by key, insertion and removal by index are not
// here.
#include "uicom_chainlist.h"

ChainList* uiComChainListCreate(void) { return static_cast<ChainList*>(GlobalAlloc(GPTR, sizeof(ChainList))); }

int uiComChainListAdd(ChainList* list, INT key, INT subkey, void* data) {
    if (!list || !data) return 0;
    auto* node = static_cast<ChainNode*>(GlobalAlloc(GPTR, sizeof(ChainNode)));
    if (!node) return 0;
    node->key = key;
    node->subkey = subkey;
    node->data = data;
    node->next = list->head;
    list->head = node;
    ++list->count;
    return 1;
}

int uiComChainListGetTblNum(const ChainList* list) { return list ? list->count : -1; }

void* uiComChainListSeqSearchStart(const ChainList* list, ChainNode** next) {
    return uiComChainListSeqSearchNext(list ? list->head : nullptr, next);
}

void* uiComChainListSeqSearchNext(const ChainNode* node, ChainNode** next) {
    if (next) *next = node ? node->next : nullptr;
    return node ? node->data : nullptr;
}

int uiComChainListDestroy(ChainList** list) {
    if (!list) return 0;
    if (ChainList* l = *list) {
        for (ChainNode* node = l->head; node;) {
            ChainNode* older = node->next;
            GlobalFree(node);
            node = older;
        }
        GlobalFree(l);
    }
    *list = nullptr;
    return 1;
}
