; "Update Quorin firmware from this folder" on folders and on a folder's
; background in Explorer, for all users, in the 64-bit registry: the wizard is
; started on the folder, as if started from there.
!ifndef ZF_FOLDER_VERB_NSH
!define ZF_FOLDER_VERB_NSH
!define ZF_VERB_KEY "Software\Classes\Directory\shell\QuorinFirmware"
!define ZF_BACKGROUND_VERB_KEY "Software\Classes\Directory\Background\shell\QuorinFirmware"
!define ZF_VERB_TEXT "Update Quorin firmware from this folder"

!macro ZF_WRITE_VERB KEY ARGUMENT
  WriteRegStr HKLM "${KEY}" "" "${ZF_VERB_TEXT}"
  WriteRegStr HKLM "${KEY}" "Icon" "$INSTDIR\zentuflash_gui.exe,0"
  WriteRegStr HKLM "${KEY}\command" "" '"$INSTDIR\zentuflash_gui.exe" "${ARGUMENT}"'
!macroend

!macro ZF_ADD_FOLDER_VERB
  SetRegView 64
  !insertmacro ZF_WRITE_VERB "${ZF_VERB_KEY}" "%1"
  !insertmacro ZF_WRITE_VERB "${ZF_BACKGROUND_VERB_KEY}" "%V"
!macroend

!macro ZF_REMOVE_FOLDER_VERB
  SetRegView 64
  DeleteRegKey HKLM "${ZF_VERB_KEY}"
  DeleteRegKey HKLM "${ZF_BACKGROUND_VERB_KEY}"
!macroend
!endif
