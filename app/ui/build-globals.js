// Which edition this page is: read by the language switch, the title bars and the autosave's storage keys.
window.RAMU3D_defaultLocaleProfile = 'vintral';
window.RAMU3D_buildName = 'zedov';
