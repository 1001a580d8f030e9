/*
 * Holds one shared set of texts, built on the first call.
 */
#include "archiver/support/dialog_texts.h"

TDialogTexts& DialogTexts() {
    static TDialogTexts texts;
    return texts;
}
