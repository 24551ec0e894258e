// Window code of the application lives in this folder.
