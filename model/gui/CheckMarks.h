#pragma once

class TBaseDataHM;

// Checking and unchecking an element through the host's checked-path list
// (ITreeNodeHost::GlobalCheckedPaths); what the element's nodes show follows
// from that list (GetCheckState).
//
// Checking adds the element (a files node: each of its files); a folder whose
// loaded children are then all checked becomes one entry, and so on upwards.
// Unchecking an element that a folder above it holds replaces that folder's
// entry by its other children down to the element, so that the rest stays
// checked and the folders between show mixed.
//
// False, changing nothing, without an element's list or for an element that
// no longer exists while deleted files are greyed out.
bool SetElementChecked(TBaseDataHM& pElement, bool pChecked);
