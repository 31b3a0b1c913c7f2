CREATE TABLE FolderVersion (
  ID Integer IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FO_ID Integer,
  NAME nvarchar(255),
  ATTRIBUTES Integer,
  OWNER nvarchar(255)
)
